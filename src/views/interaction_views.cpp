/*
 * Tells the view factory which view class belongs to which model class for the scrolling, linking,
 * gesture, popover, label tooltip and drag-and-drop widgets. It also installs a wrapper under the
 * name "tooltip", which puts a TooltipView around the view of a model that carries such a tooltip.
 * The label tooltip is registered as a view of its own, while the overlay one comes in through the
 * wrapper alone.
 */
#include "views/interaction_views.h"

#include "views/view_factory.h"
#include "widgets/breadcrumb/breadcrumb_model.h"
#include "widgets/breadcrumb/breadcrumb_view.h"
#include "widgets/draggable/draggable_model.h"
#include "widgets/draggable/draggable_view.h"
#include "widgets/droppable/droppable_model.h"
#include "widgets/droppable/droppable_view.h"
#include "widgets/gesture/gesture_model.h"
#include "widgets/gesture/gesture_view.h"
#include "widgets/link/link_model.h"
#include "widgets/link/link_view.h"
#include "widgets/popover/popover_model.h"
#include "widgets/popover/popover_view.h"
#include "widgets/scroller/scroller_model.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/scrollshadow/scroll_shadow_model.h"
#include "widgets/scrollshadow/scroll_shadow_view.h"
#include "widgets/tooltip/v1/label_tooltip_model.h"
#include "widgets/tooltip/v1/label_tooltip_view.h"
#include "widgets/tooltip/v2/tooltip_model.h"
#include "widgets/tooltip/v2/tooltip_view.h"

namespace vyn {

void registerInteractionViews() {
    ViewFactory::registerView<ScrollerModel, ScrollerView>();
    ViewFactory::registerView<ScrollShadowModel, ScrollShadowView>();
    ViewFactory::registerView<LinkModel, LinkView>();
    ViewFactory::registerView<GestureModel, GestureView>();
    ViewFactory::registerView<BreadcrumbModel, BreadcrumbView>();
    ViewFactory::registerView<PopoverModel, PopoverView>();
    ViewFactory::registerView<LabelTooltipModel, LabelTooltipView>();
    ViewFactory::registerView<DraggableModel, DraggableView>();
    ViewFactory::registerView<DroppableModel, DroppableView>();
    // An element's overlay tooltip wraps its view.
    ViewFactory::setWrapper(
        QStringLiteral("tooltip"),
        [](const std::shared_ptr<WidgetModel>& model, WidgetView* view, QWidget* parent) -> WidgetView* {
            // Both casts may give null: the model may be of a kind that has no tooltip, or its
            // tooltip may be unset or of another type. In these cases the view goes back
            // unchanged.
            const auto* host = dynamic_cast<const ViewableWidgetModel*>(model.get());
            const auto tooltip = host ? std::dynamic_pointer_cast<TooltipModel>(host->tooltip()) : nullptr;
            if (!tooltip)
                return view;
            // The new view takes the same parent and is returned in place of the one passed in, so
            // a caller has to go on with the result.
            return new TooltipView(tooltip, view, parent);
        });
}

} // namespace vyn
