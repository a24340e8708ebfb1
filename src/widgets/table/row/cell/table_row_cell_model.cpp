/*
 * Works out what a table cell shows from its own values, its row's and, through the row, the
 * table's. Colours are settled in a fixed order: the cell's selection, then the row's, then the
 * unselected state, and an own colour that is none gives way to the row's. Selection travels the
 * other way: the cell marks itself, then hands itself to the row.
 */
#include "widgets/table/row/cell/table_row_cell_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

bool rowCellHasColor(const Value& value) {
    return !value.isNone();
}

} // namespace

TableRowCellModel::TableRowCellModel(WidgetModel* parent, const QString& id)
    : BoxModel(parent, id) {}

TableRowCellModel::~TableRowCellModel() = default;

WidgetModel::Ptr TableRowCellModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("column.Model"), [&]() -> WidgetModel::Ptr {
        auto cell = std::make_shared<TableRowCellModel>(parent);
        cell->deserialize(element);
        return cell;
    });
}

void TableRowCellModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setAttribute(m_altcolor, QStringLiteral("altcolor"), read("altcolor"));
    setAttribute(m_selectedcolor, QStringLiteral("selectedcolor"), read("selectedcolor"));
    setAttribute(m_selectedbordercolor, QStringLiteral("selectedbordercolor"), read("selectedbordercolor"));
    AttributeSpec quiet;
    quiet.listen = false;
    setAttribute(m_expandedwidth, QStringLiteral("expandedwidth"), read("expandedwidth"), quiet);
    setAttribute(m_expandedheight, QStringLiteral("expandedheight"), read("expandedheight"), quiet);
}

// The match is on the exact type, so a parent of a class derived from TableRowModel also gives
// null. The methods here take null as having no row.
TableRowModel* TableRowCellModel::row() const {
    return isExactly<TableRowModel>(parent()) ? static_cast<TableRowModel*>(parent()) : nullptr;
}

bool TableRowCellModel::selected() const {
    return slot::flag(m_selected).value_or(false);
}

void TableRowCellModel::setSelected(bool selected) {
    setProperty(m_selected, QStringLiteral("selected"), Value(selected));
}

std::optional<double> TableRowCellModel::expandedwidth() const {
    return slot::real(m_expandedwidth);
}

std::optional<double> TableRowCellModel::expandedheight() const {
    return slot::real(m_expandedheight);
}

// The cell's own selected colour counts only for its own selection: with red set there, a selected
// cell is red, but an unselected cell in a selected row takes the row's selected colour.
Value TableRowCellModel::color() const {
    const TableRowModel* owner = row();
    if (selected()) {
        if (m_selectedcolor && rowCellHasColor(m_selectedcolor->get()))
            return m_selectedcolor->get();
        return owner ? owner->selectedcolor() : Value();
    }
    if (owner && owner->selected())
        return owner->selectedcolor();
    return owner ? owner->color() : Value();
}

Value TableRowCellModel::altcolor() const {
    const TableRowModel* owner = row();
    // Selection outranks the stripe: color() settles both selected states, so the two getters
    // agree for a selected cell or row.
    if (selected() || (owner && owner->selected()))
        return color();
    if (m_altcolor && rowCellHasColor(m_altcolor->get()))
        return m_altcolor->get();
    return owner ? owner->altcolor() : Value();
}

Value TableRowCellModel::bordercolor() const {
    const TableRowModel* owner = row();
    if (selected()) {
        if (m_selectedbordercolor && rowCellHasColor(m_selectedbordercolor->get()))
            return m_selectedbordercolor->get();
        return owner ? owner->selectedbordercolor() : Value();
    }
    if (owner && owner->selected())
        return owner->selectedbordercolor();
    // The box's own border colour is read only once both selections are ruled out, so a selected
    // cell never falls back to it.
    if (const Value own = BoxModel::bordercolor(); rowCellHasColor(own))
        return own;
    return owner ? owner->bordercolor() : Value();
}

std::optional<QString> TableRowCellModel::halign() const {
    if (const auto own = BoxModel::halign())
        return own;
    const TableRowModel* owner = row();
    return owner ? owner->halign() : std::nullopt;
}

std::optional<QString> TableRowCellModel::valign() const {
    const TableRowModel* owner = row();
    return owner ? owner->valign() : std::nullopt;
}

std::optional<int> TableRowCellModel::index() const {
    const TableRowModel* owner = row();
    if (!owner)
        return std::nullopt;
    // Cells are compared by identity and counted from 0, so the third cell gives 2.
    const auto& cells = owner->cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].get() == this)
            return int(i);
    return -1;
}

void TableRowCellModel::onSelect() {
    // The flag is written only on a change, but the row is told on every call, so selecting an
    // already selected cell still reaches it.
    if (!selected())
        setSelected(true);
    if (TableRowModel* owner = row())
        owner->onSelect(this);
}

} // namespace vyn
