/*
 * Holds what one column header knows about sorting and passes unset style questions upward.
 * Markup, or a column made from a record key, supplies a sort text that readSort splits into field
 * and type; the direction and the sorted marks are set separately through setters. Border values
 * fall back from the cell to its header, whose own getters go on to the table. A sort request
 * travels the same way up, through the header's onSort.
 */
#include "widgets/table/header/cell/table_header_cell_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

TableHeaderCellModel::TableHeaderCellModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    // Created here rather than on reading the markup, because setSortAscending dereferences it
    // unchecked, even for a cell that was never deserialized.
    m_sortAscending = BooleanObservable::create(attributeKey(QStringLiteral("sortAscending")), Value(false),
                                                observableOptions({}));
}

TableHeaderCellModel::~TableHeaderCellModel() = default;

WidgetModel::Ptr TableHeaderCellModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("column.Model"), [&]() -> WidgetModel::Ptr {
        // A header cell reads no id: each gets a generated one.
        auto cell = std::make_shared<TableHeaderCellModel>(parent);
        cell->deserialize(element);
        return cell;
    });
}

std::shared_ptr<TableHeaderCellModel> TableHeaderCellModel::fromXmlString(WidgetModel* parent,
                                                                          const QString& text) {
    const std::shared_ptr<pugi::xml_document> document = Xml::tryParse(text);
    if (!document || !document->document_element())
        return nullptr;
    return std::static_pointer_cast<TableHeaderCellModel>(fromXml(parent, XmlElement::rootOf(document)));
}

void TableHeaderCellModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_sortbydefault, QStringLiteral("sortbydefault"),
                 Xml::get(node, QStringLiteral("sortbydefault")));
    setAttribute(m_bordercolor, QStringLiteral("bordercolor"), Xml::get(node, QStringLiteral("bordercolor")));
    setAttribute(m_borderwidth, QStringLiteral("borderwidth"), Xml::get(node, QStringLiteral("borderwidth")));
    // An absent or empty value leaves field and type as they were, unlike setSortOfKey, which
    // clears them first.
    setSort(Xml::get(node, QStringLiteral("sort")));
}

void TableHeaderCellModel::setSort(const std::optional<QString>& text) {
    readSort(text, nullptr);
}

void TableHeaderCellModel::setSortOfKey(const std::optional<QString>& text, const QString& key) {
    // readSort returns early on empty text and writes only the parts that are filled, so without
    // this reset the values from the markup would survive.
    m_sortField.reset();
    m_sortType.reset();
    m_sortsByKey = false;
    readSort(text, &key);
}

// With "name,number" the field becomes name and the type number; parts after the second are
// ignored. With the key "a,b", "{field},text" gives the field "a,b" and marks it as a plain key,
// while "row.{field}" gives "row.a,b" and does not.
void TableHeaderCellModel::readSort(const std::optional<QString>& text, const QString* key) {
    if (!text || text->isEmpty())
        return;
    const QStringList parts = text->split(QLatin1Char(','));
    // The key goes into the parts once they are split: a comma in it separates nothing.
    const auto part = [&](qsizetype i) {
        // A copy is taken because replace works in place, and the raw part is still compared with
        // the placeholder below.
        QString value = parts.at(i);
        return key ? value.replace(QStringLiteral("{field}"), *key) : value;
    };
    if (const QString field = part(0); !field.isEmpty()) {
        m_sortField = field;
        m_sortsByKey = key && parts.at(0) == QLatin1String("{field}");
        // A new field starts as not ascending, whatever direction was set before.
        setSortAscending(false);
    }
    if (parts.size() >= 2)
        if (const QString type = part(1); !type.isEmpty())
            m_sortType = type;
}

bool TableHeaderCellModel::sortbydefault() const {
    return slot::flag(m_sortbydefault).value_or(false);
}

bool TableHeaderCellModel::sortAscending() const {
    return slot::flag(m_sortAscending).value_or(false);
}

void TableHeaderCellModel::setSortAscending(bool ascending) {
    m_sortAscending->set(Value(ascending));
}

void TableHeaderCellModel::markSorted(bool sorted) {
    m_sorted = sorted;
    // Once set, this mark stays when the sort moves to another column, which keeps the default
    // sort from being asked for again.
    if (sorted)
        m_sortedOnce = true;
}

TableHeaderModel* TableHeaderCellModel::header() const {
    return isExactly<TableHeaderModel>(parent()) ? static_cast<TableHeaderModel*>(parent()) : nullptr;
}

Value TableHeaderCellModel::color() const {
    const TableHeaderModel* owner = header();
    return owner ? owner->color() : Value();
}

Value TableHeaderCellModel::bordercolor() const {
    if (m_bordercolor && !m_bordercolor->get().isNone())
        return m_bordercolor->get();
    const TableHeaderModel* owner = header();
    return owner ? owner->bordercolor() : Value();
}

std::optional<double> TableHeaderCellModel::borderwidth() const {
    if (const auto own = slot::real(m_borderwidth))
        return own;
    const TableHeaderModel* owner = header();
    return owner ? owner->borderwidth() : std::nullopt;
}

bool TableHeaderCellModel::wrap() const {
    const TableHeaderModel* owner = header();
    return owner && owner->wrap();
}

bool TableHeaderCellModel::center() const {
    const TableHeaderModel* owner = header();
    return owner && owner->center();
}

std::optional<QString> TableHeaderCellModel::halign() const {
    // The header's own alignment is passed over: the next choice after the cell's is the table's.
    if (const auto own = DecoratedWidgetModel::halign())
        return own;
    const TableHeaderModel* owner = header();
    const TableModel* table = owner ? owner->table() : nullptr;
    return table ? table->halign() : std::nullopt;
}

std::optional<int> TableHeaderCellModel::index() const {
    const TableHeaderModel* owner = header();
    if (!owner)
        return std::nullopt;
    const auto& cells = owner->cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].get() == this)
            return int(i);
    return -1;
}

QCoro::Task<bool> TableHeaderCellModel::onSort() {
    // Holds the cell until the coroutine ends, since sorting can rebuild the header's cells while
    // it is suspended.
    const auto self = shared_from_this();
    if (TableHeaderModel* owner = header())
        co_await owner->onSort(this);
    co_return true;
}

} // namespace vyn
