/*
 * Ties two class names to the code that builds their models from an XML element.
 */
#include "widgets/menu/menu_elements.h"

#include "widgets/menu/item/menu_item_model.h"
#include "widgets/menu/menu_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerMenuElements() {
    ElementFactory::registerClass<MenuModel>(QStringLiteral("MenuModel"), ElementFactory::plain<MenuModel>());
    ElementFactory::registerClass<MenuItemModel>(
        QStringLiteral("MenuItemModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
            // No row data is passed, so a tile written in a template gets no scope of its own.
            return MenuItemModel::fromXml(parent, element);
        });
}

} // namespace vyn
