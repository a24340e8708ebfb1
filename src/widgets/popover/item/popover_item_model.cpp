#include "widgets/popover/item/popover_item_model.h"

#include "helper/xml.h"
#include "observable/scope.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

#include <utility>

namespace vyn {

PopoverItemModel::~PopoverItemModel() = default;

std::shared_ptr<PopoverItemModel> PopoverItemModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                            const std::optional<Value>& row) {
    return std::static_pointer_cast<PopoverItemModel>(ElementFactory::guarded(
        QStringLiteral("popover.item.Model"),
        [&]() -> Ptr {
            // Items made from rows share the template's id: each keeps its values in a scope of its
            // own below the popover's, so every entry reads its own row.
            std::shared_ptr<Scope> scope;
            if (row)
                scope = Scope::create({}, parent ? Scope::of(parent) : nullptr);
            auto item = std::make_shared<PopoverItemModel>(parent, ElementFactory::elementId(element), scope);
            item->m_ownScope = scope;
            // The row first, so the item's bindings to its data find it.
            if (row)
                item->setData(*row);
            item->deserialize(element);
            return item;
        },
        true));
}

void PopoverItemModel::deserialize(const XmlElement& element) {
    if (element.isNull())
        return;
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setLabel(Xml::get(node, QStringLiteral("label")));
    setOnclick(Xml::get(node, QStringLiteral("onclick")));
}

void PopoverItemModel::dispose() {
    WidgetModel::dispose();
    if (const auto scope = std::exchange(m_ownScope, nullptr))
        scope->dispose();
}

QString PopoverItemModel::label() const {
    return slotText(m_label).value_or(QString());
}

void PopoverItemModel::setLabel(const std::optional<QString>& text) {
    setAttribute(m_label, QStringLiteral("label"), text);
}

void PopoverItemModel::setOnclick(const std::optional<QString>& text) {
    setAttribute(m_onclick, QStringLiteral("onclick"), text, {.lazy = true, .listen = false});
}

} // namespace vyn
