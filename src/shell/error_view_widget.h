#pragma once

#include "widgets/widget/widget_view.h"

namespace vyn {

/// Shown in place of a view that failed to build: a white area with, centred, a warning sign and the
/// phrase that asks the user to go back or restart, in black.
class ErrorViewWidget final : public WidgetView {
public:
    ErrorViewWidget(std::shared_ptr<WidgetModel> model, QWidget* parent = nullptr);

    /// What the view shows.
    static QString message();
    /// Makes every view that fails to build log the failure as an error and show this view instead.
    static void install();

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vyn
