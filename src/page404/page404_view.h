#pragma once

#include <QWidget>

class QLabel;

namespace vyn {

/// The full-window page shown for the route "missing": an error sign, "Error", "Page Not Found" and a
/// hint that depends on whether the current application is a single-page application.
class Page404View final : public QWidget {
public:
    explicit Page404View(QWidget* parent = nullptr);

    /// The hint shown for the current application.
    static QString hint();

    QLabel* hintLabel() const { return m_hint; }

private:
    QLabel* m_hint = nullptr;
};

} // namespace vyn
