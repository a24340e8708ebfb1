/*
 * Reads a table footer's border attributes from markup and answers for them, asking the parent
 * table for the colour when the footer has none, and gives the footer a child scope that it
 * disposes itself.
 */
#include "widgets/table/footer/table_footer_model.h"

#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

TableFooterModel::TableFooterModel(WidgetModel* parent, const QString& id)
    : TableFooterModel(parent, id, Scope::create({}, parent ? Scope::of(parent) : nullptr)) {}

// Bases are initialized first, so the base gets a copy of the pointer before the member takes it
// over, and both hold the same scope.
TableFooterModel::TableFooterModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope)
    : DecoratedWidgetModel(parent, id, scope)
    , m_ownScope(std::move(scope)) {}

TableFooterModel::~TableFooterModel() = default;

WidgetModel::Ptr TableFooterModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TableFooterModel>(QStringLiteral("tableFooter.Model"), parent, element);
}

void TableFooterModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_bordercolor, QStringLiteral("bordercolor"), Xml::get(node, QStringLiteral("bordercolor")));
    setAttribute(m_borderwidth, QStringLiteral("borderwidth"), Xml::get(node, QStringLiteral("borderwidth")));
}

void TableFooterModel::dispose() {
    DecoratedWidgetModel::dispose();
    // The member is emptied before the scope is disposed, so a second call finds null and does
    // nothing more here.
    if (const auto scope = std::exchange(m_ownScope, nullptr))
        scope->dispose();
}

Value TableFooterModel::bordercolor() const {
    if (m_bordercolor && !m_bordercolor->get().isNone())
        return m_bordercolor->get();
    // Under a parent of any other type, an unset colour gives an empty Value.
    const auto* table = isExactly<TableModel>(parent()) ? static_cast<const TableModel*>(parent()) : nullptr;
    return table ? table->bordercolor() : Value();
}

std::optional<double> TableFooterModel::borderwidth() const {
    return slot::real(m_borderwidth);
}

} // namespace vyn
