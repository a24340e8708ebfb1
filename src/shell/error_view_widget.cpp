/*
 * Stands in for views that fail to build. install() hands the view factory a failure builder,
 * which logs the error text and returns one of these views for the model that failed; build() then
 * sizes it and paintEvent() draws it.
 */
#include "shell/error_view_widget.h"

#include "helper/log.h"
#include "layout/render_wrappers.h"
#include "phrase/phrases.h"
#include "views/view_factory.h"

#include <QPainter>

namespace vyn {

ErrorViewWidget::ErrorViewWidget(std::shared_ptr<WidgetModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    setObjectName(QStringLiteral("errorView"));
}

QString ErrorViewWidget::message() {
    return QStringLiteral("\u26A0\uFE0F\n") + Phrases::instance().somethingWentWrong();
}

void ErrorViewWidget::install() {
    ViewFactory::setFailureBuilder(
        [](const std::shared_ptr<WidgetModel>& model, const QString& error, QWidget* parent) -> WidgetView* {
            Log::error(error, QStringLiteral("main.ErrorView"));
            // Owned by `parent` in Qt's way; with a null parent the caller has to delete it.
            return new ErrorViewWidget(model, parent);
        });
}

// A place 800 wide with no limit on its height gives 800 by 120 before constrain() is applied.
std::unique_ptr<RenderBox> ErrorViewWidget::build(const BoxConstraints& constraints) {
    // As large as the place it takes allows; a small box where the place is unbounded.
    const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : 300;
    const double height = constraints.maxHeight < kInfinity ? constraints.maxHeight : 120;
    return std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tight(constraints.constrain({width, height})));
}

void ErrorViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message());
}

} // namespace vyn
