/*
 * Makes the interactive elements known to the rest of the program in a single call. Each model
 * class is entered in the element factory under its class name, with a creator that the factory's
 * plain helper makes for that type. After that, the navigation manager is told which further
 * address schemes it may open. Both are static registries, so nothing is kept here and there is no
 * object to hold on to.
 */
#include "widgets/gesture/interaction_elements.h"

#include "navigation/navigation_manager.h"
#include "widgets/breadcrumb/breadcrumb_model.h"
#include "widgets/draggable/draggable_model.h"
#include "widgets/droppable/droppable_model.h"
#include "widgets/gesture/gesture_model.h"
#include "widgets/link/link_model.h"
#include "widgets/popover/item/popover_item_model.h"
#include "widgets/popover/popover_model.h"
#include "widgets/scroller/scroller_model.h"
#include "widgets/tooltip/v1/label_tooltip_model.h"
#include "widgets/tooltip/v2/tooltip_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

// Has to run before a template that uses one of these elements is built, since the factory finds a
// class by what was registered. The name is a string separate from the template arguments, and the
// compiler does not check that they agree: when a class is renamed, both need changing.
void registerInteractionElements() {
    ElementFactory::registerClass<TooltipModel>(QStringLiteral("TooltipModel"),
                                                ElementFactory::plain<TooltipModel>());
    ElementFactory::registerClass<LabelTooltipModel>(QStringLiteral("LabelTooltipModel"),
                                                     ElementFactory::plain<LabelTooltipModel>());
    ElementFactory::registerClass<PopoverModel>(QStringLiteral("PopoverModel"),
                                                ElementFactory::plain<PopoverModel>());
    ElementFactory::registerClass<PopoverItemModel>(QStringLiteral("PopoverItemModel"),
                                                    ElementFactory::plain<PopoverItemModel>());
    // A link's model only carries its address; whether that address may be opened depends on the
    // schemes allowed at the end of this function.
    ElementFactory::registerClass<LinkModel>(QStringLiteral("LinkModel"), ElementFactory::plain<LinkModel>());
    ElementFactory::registerClass<ScrollerModel>(QStringLiteral("ScrollerModel"),
                                                 ElementFactory::plain<ScrollerModel>());
    ElementFactory::registerClass<GestureModel>(QStringLiteral("GestureModel"),
                                                ElementFactory::plain<GestureModel>());
    ElementFactory::registerClass<BreadcrumbModel>(QStringLiteral("BreadcrumbModel"),
                                                   ElementFactory::plain<BreadcrumbModel>());
    ElementFactory::registerClass<DraggableModel>(QStringLiteral("DraggableModel"),
                                                  ElementFactory::plain<DraggableModel>());
    ElementFactory::registerClass<DroppableModel>(QStringLiteral("DroppableModel"),
                                                  ElementFactory::plain<DroppableModel>());
    // The other applications a link's address may name, besides mail and the telephone.
    for (const char* scheme : {"geo", "smsto", "facetime", "facetime-audio"})
        NavigationManager::allowScheme(QString::fromLatin1(scheme));
}

} // namespace vyn
