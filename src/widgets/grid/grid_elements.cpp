/*
 * Enters the grid and its items in the element factory.
 */
#include "widgets/grid/grid_elements.h"

#include "widgets/grid/grid_model.h"
#include "widgets/grid/item/grid_item_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerGridElements() {
    ElementFactory::registerClass<GridModel>(QStringLiteral("GridModel"), ElementFactory::plain<GridModel>());
    // Items go through their own `fromXml` instead of the plain creator; the extra element
    // arguments are not passed on.
    ElementFactory::registerClass<GridItemModel>(
        QStringLiteral("GridItemModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
            return GridItemModel::fromXml(parent, element);
        });
}

} // namespace vyn
