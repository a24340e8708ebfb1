/*
 * Holds one table row: a record in a scope of the row's own, the cells that show it and the form
 * fields inside them. The record is set before the XML is read, and can later be swapped for
 * another while cells and fields stay. Changes in the fields' dirty flags are gathered into one
 * flag for the row, which decides whether completing it has anything to post. Selection goes up to
 * the table, and unset colours come down from it.
 */
#include "widgets/table/row/table_row_model.h"

#include "data/data.h"
#include "helper/log.h"
#include "helper/xml.h"
#include "observable/binding.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/form/form_model.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <sstream>

namespace vyn {

namespace {

const int kRowDirtyTag = 0;

} // namespace

// The row's scope is a child of the parent's scope when there is a parent. The row keeps hold of
// it in m_ownScope so that dispose() can end it.
TableRowModel::TableRowModel(WidgetModel* parent, const QString& id, const Value& data)
    : DecoratedWidgetModel(parent, id, Scope::create({}, parent ? Scope::of(parent) : nullptr)) {
    m_ownScope = scope();
    // The record first, so the bindings of the cells find it.
    if (!data.isNone()) {
        setData(data);
        publishColumns();
    }
    // Created here unconditionally, before deserialize() registers any listener, because
    // setClean() and onDirtyListener() use it without a null check.
    m_dirty =
        BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(false), observableOptions({}));
}

TableRowModel::~TableRowModel() = default;

std::shared_ptr<TableRowModel> TableRowModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                      const Value& data) {
    if (element.isNull())
        return nullptr;
    // The cast holds because the lambda makes nothing but a TableRowModel; a null result passes
    // through as null.
    return std::static_pointer_cast<TableRowModel>(
        ElementFactory::guarded(QStringLiteral("tableRow.Model"), [&]() -> WidgetModel::Ptr {
            auto row = std::make_shared<TableRowModel>(parent, ElementFactory::elementId(element), data);
            row->deserialize(element);
            return row;
        }));
}

void TableRowModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    AttributeSpec lazy;
    lazy.lazy = true;
    setAttribute(m_oncomplete, QStringLiteral("oncomplete"), read("oncomplete"), lazy);
    setAttribute(m_selectedcolor, QStringLiteral("selectedcolor"), read("selectedcolor"));
    setAttribute(m_altcolor, QStringLiteral("altcolor"), read("altcolor"));
    setAttribute(m_bordercolor, QStringLiteral("bordercolor"), read("bordercolor"));
    setAttribute(m_selectedbordercolor, QStringLiteral("selectedbordercolor"), read("selectedbordercolor"));
    setAttribute(m_borderwidth, QStringLiteral("borderwidth"), read("borderwidth"));
    setAttribute(m_center, QStringLiteral("center"), read("center"));
    setAttribute(m_wrap, QStringLiteral("wrap"), read("wrap"));
    setAttribute(m_onclick, QStringLiteral("onclick"), read("onclick"), lazy);
    m_postbroker = subform::postbrokers(node);

    // Emptied first, so that reading the element again does not list cells twice.
    m_cells.clear();
    for (WidgetModel* child : findChildrenOfExactType(typeid(TableRowCellModel)))
        m_cells.push_back(std::static_pointer_cast<TableRowCellModel>(child->shared_from_this()));

    m_fields = FormModel::getFields(children());
    // One listener serves all the fields. The tag matters by its address, not its value of 0.
    const Listener listener = modelListener([this](Observable&) { onDirtyListener(); }, &kRowDirtyTag);
    for (const auto& field : m_fields)
        if (const auto& flag = field->dirtyObservable())
            flag->registerListener(listener);

    // A row becomes a pattern only when it has exactly one cell and that cell's XML contains
    // {field}; with two cells, or without the placeholder, the prototype stays empty. The cell is
    // copied into a document of its own, which leaves the prototype independent of the tree the
    // row was read from.
    m_cellPrototype = {};
    if (m_cells.size() == 1 && !m_cells.front()->element().isNull()) {
        std::ostringstream out;
        m_cells.front()->element().node().print(out, "", pugi::format_raw);
        if (QString::fromStdString(out.str()).contains(QStringLiteral("{field}"))) {
            auto copy = std::make_shared<pugi::xml_document>();
            copy->append_copy(m_cells.front()->element().node());
            m_cellPrototype = XmlElement::rootOf(copy);
        }
    }
}

void TableRowModel::dispose() {
    m_fields.clear();
    m_cells.clear();
    DecoratedWidgetModel::dispose();
    // The exchange leaves the member null before the scope is disposed, so a repeated call does
    // not dispose it twice.
    if (const auto own = std::exchange(m_ownScope, nullptr))
        own->dispose();
}

TableModel* TableRowModel::table() const {
    return isExactly<TableModel>(parent()) ? static_cast<TableModel*>(parent()) : nullptr;
}

// Reuses the row for another record. Selection belongs to the record shown before, so it is
// cleared on the row and its cells. The data must be set before publishColumns(), which reads it
// back through data().
void TableRowModel::showRecord(const Value& record) {
    if (selected())
        setSelected(false);
    for (const auto& cell : m_cells)
        if (cell->selected())
            cell->setSelected(false);
    setData(record);
    publishColumns();
}

// Puts the record's values for the table's unnamed column keys into one list, in the order of the
// keys: keys a and b with a record of a = 1 and b = 2 give 1, 2. Without a table or such keys
// nothing is published.
void TableRowModel::publishColumns() {
    const TableModel* owner = table();
    if (!owner || owner->unnamedColumnKeys().isEmpty())
        return;
    const Value record = data();
    ValueList values;
    for (const QString& key : owner->unnamedColumnKeys())
        values.push_back(Data::readValue(record, DotNotation::ofKey(key)));
    Value list = Value::list(std::move(values));
    // Later records go into the same observable, so whatever is bound to it sees the new values;
    // only the first call creates it.
    if (m_columns)
        m_columns->set(list);
    else
        m_columns = ListObservable::create(Binding::toKey(owner->columnsSource(), QStringLiteral("columns")),
                                           std::move(list), observableOptions({}));
}

bool TableRowModel::selected() const {
    return slot::flag(m_selected).value_or(false);
}

void TableRowModel::setSelected(bool selected) {
    setProperty(m_selected, QStringLiteral("selected"), Value(selected));
}

std::optional<qint64> TableRowModel::index() const {
    return slot::integer(m_index);
}

void TableRowModel::setIndex(int index) {
    setProperty(m_index, QStringLiteral("index"), Value(qint64(index)));
}

namespace {

// An own colour that is unset or holds none falls through to the table's getter, passed as a
// member pointer so that the four colours share one rule. Without a table the result is none.
Value rowOwnOr(const std::shared_ptr<ColorObservable>& own, const TableModel* table,
               Value (TableModel::*inherited)() const) {
    if (own && !own->get().isNone())
        return own->get();
    return table ? (table->*inherited)() : Value();
}

} // namespace

Value TableRowModel::altcolor() const {
    return rowOwnOr(m_altcolor, table(), &TableModel::altcolor);
}

Value TableRowModel::selectedcolor() const {
    return rowOwnOr(m_selectedcolor, table(), &TableModel::selectedcolor);
}

Value TableRowModel::bordercolor() const {
    return rowOwnOr(m_bordercolor, table(), &TableModel::bordercolor);
}

Value TableRowModel::selectedbordercolor() const {
    return rowOwnOr(m_selectedbordercolor, table(), &TableModel::selectedbordercolor);
}

Value TableRowModel::color() const {
    const TableModel* owner = table();
    return owner ? owner->color() : Value();
}

std::optional<QString> TableRowModel::halign() const {
    const TableModel* owner = table();
    return owner ? owner->halign() : std::nullopt;
}

std::optional<QString> TableRowModel::valign() const {
    const TableModel* owner = table();
    return owner ? owner->valign() : std::nullopt;
}

bool TableRowModel::hasOnclick() const {
    return m_onclick && !S::isNullOrEmpty(m_onclick->get());
}

// Without an event string this counts as success and runs nothing.
QCoro::Task<bool> TableRowModel::onClick() {
    if (!hasOnclick())
        co_return true;
    co_return co_await WidgetRuntime::runEvent(*this, m_onclick);
}

void TableRowModel::onSelect(TableRowCellModel* cell) {
    if (TableModel* owner = table())
        owner->onSelect(this, cell);
}

bool TableRowModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

// Resets only the row's flag, not those of the fields. If a field is still dirty, the next change
// of any field's flag sets the row's again.
void TableRowModel::setClean() {
    m_dirty->set(Value(false));
}

// Asks all the fields again instead of copying the one that changed: when one of two dirty fields
// turns clean, the row stays dirty.
void TableRowModel::onDirtyListener() {
    m_dirty->set(Value(subform::anyDirty(m_fields)));
}

QCoro::Task<bool> TableRowModel::complete() {
    return m_completion.run(*this, m_fields, m_postbroker);
}

QCoro::Task<bool> TableRowModel::onComplete() {
    // Keeps the row alive while the coroutine is suspended, since its members are read after the
    // wait.
    const auto self = shared_from_this();
    // A clean row skips the posting and goes straight to its event; a failed posting ends here
    // with false, and the event does not run.
    if (dirty() && !co_await complete())
        co_return false;
    // The row's own event string, once its answers are delivered.
    if (isDisposed() || !m_oncomplete || S::isNullOrEmpty(m_oncomplete->get()))
        co_return true;
    co_return co_await WidgetRuntime::runEvent(*this, m_oncomplete);
}

} // namespace vyn
