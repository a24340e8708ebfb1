#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace vyn {

/// The floating message at the bottom of the shell's window that `System::toast` shows: the text, a
/// close button, gone after its seconds. A new message replaces the one showing.
class SnackBarWidget final : public QWidget {
public:
    explicit SnackBarWidget(QWidget* window);

    void showMessage(const QString& text, int seconds);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    QLabel* m_label;
    QTimer* m_timer;
};

} // namespace vyn
