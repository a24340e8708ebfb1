/*
 * Ties the list's element names to builders: the list goes through the factory's plain builder, an
 * item through its own fromXml, called without a row and with the element arguments left unused.
 */
#include "widgets/list/list_elements.h"

#include "widgets/list/item/list_item_model.h"
#include "widgets/list/list_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerListElements() {
    ElementFactory::registerClass<ListModel>(QStringLiteral("ListModel"), ElementFactory::plain<ListModel>());
    ElementFactory::registerClass<ListItemModel>(
        QStringLiteral("ListItemModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
            return ListItemModel::fromXml(parent, element);
        });
}

} // namespace vyn
