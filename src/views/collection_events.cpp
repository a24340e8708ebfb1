#include "views/collection_events.h"

#include "helper/log.h"
#include "views/scroll_controller.h"
#include "views/scroll_view.h"
#include "widgets/widget/widget_view.h"

#include <QEasingCurve>

#include <algorithm>
#include <stdexcept>

namespace vyn {

void scrollCollectionBy(const EventPtr& event, ScrollController* vertical, ScrollController* horizontal,
                        const QString& caller) {
    event->setHandled();
    const auto direction = event->parameter(QStringLiteral("direction"));
    const auto pixelsText = event->parameter(QStringLiteral("pixels"));
    if (!direction || !pixelsText)
        return;
    try {
        bool ok = false;
        const double pixels = pixelsText->trimmed().toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("the pixels are not a number: " + pixelsText->toStdString());
        ScrollController* controller = nullptr;
        double sign = 1;
        if (*direction == QLatin1String("left") || *direction == QLatin1String("right")) {
            controller = horizontal;
            sign = *direction == QLatin1String("left") ? -1 : 1;
        } else if (*direction == QLatin1String("up") || *direction == QLatin1String("down")) {
            controller = vertical;
            sign = *direction == QLatin1String("up") ? -1 : 1;
        }
        if (!controller)
            return;
        controller->animateTo(controller->offset() + sign * pixels, 300,
                              QEasingCurve(QEasingCurve::OutCubic));
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("onScroll Error: "));
        Log::exception(QString::fromUtf8(e.what()), caller);
    }
}

void scrollCollectionTo(ScrollController& controller, int index, double extent, double viewport) {
    const double target = double(index) * extent - 0.2 * (viewport - extent);
    controller.animateTo(std::max(0.0, target), 1000, ScrollController::standardEase());
}

bool revealCollectionView(const WidgetView& root, const void* model) {
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (auto* view = dynamic_cast<WidgetView*>(widget);
            view && view->model() == model && view->isVisible()) {
            ScrollView::reveal(view, 0.2, 1000, ScrollController::standardEase());
            return true;
        }
    return false;
}

} // namespace vyn
