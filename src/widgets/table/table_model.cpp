#include "widgets/table/table_model.h"

#include "datasources/transform/sort.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "template/template.h"
#include "widgets/field/slot_values.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/framework/page_services.h"
#include "widgets/table/footer/table_footer_model.h"
#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/widget/data_source_model_interface.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <QSet>

#include <algorithm>

#include <sstream>

namespace vyn {

namespace {

const QString kTableCaller = QStringLiteral("form.Model");
const int kTableRowDirtyTag = 0;
constexpr std::size_t kMaxSpareRows = 256;

QString tableSerialisedNode(const pugi::xml_node& node) {
    if (!node)
        return {};
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

/// Whether a binding's field name may hold `c`: a key of such characters alone is read by "{data.key}".
/// A dot or a colon would make a path or a row offset of the key.
bool isBindingNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

/// Whether "{data.text}" names the field `text`, and "{text:0.data.x}" the element of id `text`.
bool isBindingName(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isBindingNameCharacter);
}

/// The keys of `record` that make generated columns, in its order.
QStringList columnKeys(const Value& record) {
    QStringList keys;
    for (const QString& key : record.asMap().keys())
        if (key != QLatin1String("xml") && key != QLatin1String("rownum"))
            keys.append(key);
    return keys;
}

bool holdsBrace(const QString& key) {
    return key.contains(QLatin1Char('{')) || key.contains(QLatin1Char('}'));
}

} // namespace

TableModel::TableModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id)
    , m_columnsSource(S::newId()) {
    setBusy(false);
    const Observable::Options options = observableOptions({});
    m_dirty = BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(false), options);
    m_moreup = BooleanObservable::create(attributeKey(QStringLiteral("moreup")), Value(false), options);
    m_moredown = BooleanObservable::create(attributeKey(QStringLiteral("moredown")), Value(false), options);
    m_moreleft = BooleanObservable::create(attributeKey(QStringLiteral("moreleft")), Value(false), options);
    m_moreright = BooleanObservable::create(attributeKey(QStringLiteral("moreright")), Value(false), options);
}

TableModel::~TableModel() = default;

WidgetModel::Ptr TableModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TableModel>(kTableCaller, parent, element);
}

void TableModel::deserialize(const XmlElement& element) {
    setBusy(false);
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setAttribute(m_selected, QStringLiteral("selected"), read("selected"));
    setAttribute(m_draggable, QStringLiteral("draggable"), read("draggable"));
    AttributeSpec lazy;
    lazy.lazy = true;
    setAttribute(m_onpulldown, QStringLiteral("onpulldown"), read("onpulldown"), lazy);
    setAttribute(m_pagesize, QStringLiteral("pagesize"), read("pagesize"));
    if (const auto paged = read("paged"))
        m_paged = S::toBool(Value(*paged)).value_or(true);
    setAttribute(m_center, QStringLiteral("center"), read("center"));
    setAttribute(m_altcolor, QStringLiteral("altcolor"), read("altcolor"));
    setAttribute(m_wrap, QStringLiteral("wrap"), read("wrap"));
    setAttribute(m_selectedcolor, QStringLiteral("selectedcolor"), read("selectedcolor"));
    setAttribute(m_bordercolor, QStringLiteral("bordercolor"), read("bordercolor"));
    setAttribute(m_selectedbordercolor, QStringLiteral("selectedbordercolor"), read("selectedbordercolor"));
    setAttribute(m_borderwidth, QStringLiteral("borderwidth"), read("borderwidth"));
    AttributeSpec quietLazy;
    quietLazy.lazy = true;
    quietLazy.listen = false;
    setAttribute(m_oncomplete, QStringLiteral("oncomplete"), read("oncomplete"), quietLazy);
    if (const auto margin = read("margin"))
        m_margin = S::toDouble(Value(*margin));
    if (const auto spacing = read("spacing"))
        m_spacing = S::toDouble(Value(*spacing));
    if (const auto pad = read("pad"))
        setPad(Value(*pad));
    if (const auto flag = read("sortbuttons"))
        m_sortButtons = S::toBool(Value(*flag));
    if (const auto flag = read("scrollbuttons"))
        m_scrollbuttons = S::toBool(Value(*flag));
    if (const auto flag = read("scrollshadows"))
        m_scrollshadows = S::toBool(Value(*flag));

    const auto first = [this](const std::type_info& type) -> WidgetModel::Ptr {
        WidgetModel* found = findChildOfExactType(type);
        return found ? found->shared_from_this() : nullptr;
    };
    m_header = std::static_pointer_cast<TableHeaderModel>(first(typeid(TableHeaderModel)));
    m_footer = std::static_pointer_cast<TableFooterModel>(first(typeid(TableFooterModel)));
    m_prototypeRow = std::static_pointer_cast<TableRowModel>(first(typeid(TableRowModel)));
    m_prototype = m_prototypeRow ? WidgetModel::prototypeOf(m_prototypeRow->element()) : XmlElement();
}

void TableModel::dispose() {
    // The header and the prototype row are children: the base disposes them.
    disposeRows();
    DecoratedWidgetModel::dispose();
}

// ---- Attributes

std::optional<qint64> TableModel::pagesize() const {
    // A page size that is given but no number reads as none, not as the number of records.
    if (m_pagesize)
        return slot::integer(m_pagesize);
    const int count = recordCount();
    return count > 0 ? std::optional<qint64>(count) : std::nullopt;
}

void TableModel::setPagesize(const Value& value) {
    setProperty(m_pagesize, QStringLiteral("pagesize"), value);
}

std::optional<qint64> TableModel::page() const {
    if (m_page)
        return slot::integer(m_page);
    return recordCount() > 0 ? std::optional<qint64>(1) : std::nullopt;
}

void TableModel::setPage(const Value& value) {
    setProperty(m_page, QStringLiteral("page"), value);
}

void TableModel::publishPage(qint64 page) {
    if (m_page)
        m_page->set(Value(page));
    else
        m_page = IntegerObservable::create(attributeKey(QStringLiteral("page")), Value(page),
                                           observableOptions({}));
}

bool TableModel::draggable() const {
    return slot::flag(m_draggable).value_or(false);
}

bool TableModel::hasOnpulldown() const {
    return m_onpulldown && !S::isNullOrEmpty(m_onpulldown->get());
}

Value TableModel::altcolor() const {
    return m_altcolor ? m_altcolor->get() : Value();
}
Value TableModel::selectedcolor() const {
    return m_selectedcolor ? m_selectedcolor->get() : Value();
}
Value TableModel::bordercolor() const {
    return m_bordercolor ? m_bordercolor->get() : Value();
}
Value TableModel::selectedbordercolor() const {
    return m_selectedbordercolor ? m_selectedbordercolor->get() : Value();
}
std::optional<double> TableModel::borderwidth() const {
    return slot::real(m_borderwidth);
}
bool TableModel::center() const {
    return slot::flag(m_center).value_or(false);
}
bool TableModel::wrap() const {
    return slot::flag(m_wrap).value_or(false);
}

std::optional<QString> TableModel::valign() const {
    return DecoratedWidgetModel::valign().value_or(QStringLiteral("center"));
}

void TableModel::setPad(const Value& value) {
    if (!value.isText())
        return;
    static const std::pair<const char*, PaddingType> kNames[] = {
        {"none", PaddingType::none},
        {"first", PaddingType::first},
        {"last", PaddingType::last},
        {"evenly", PaddingType::evenly},
        {"proportionately", PaddingType::proportionately}};
    for (const auto& [name, type] : kNames)
        if (value.toText() == QLatin1String(name))
            m_padding = type;
}

Value TableModel::selected() const {
    return m_selected ? m_selected->get() : Value();
}

// ---- Data and rows

int TableModel::recordCount() const {
    const Value rows = data();
    return rows.isList() ? int(rows.asList().size()) : 0;
}

QCoro::Task<bool> TableModel::onDataSourceSuccess(IDataSourceModel* source, Data rows) {
    const auto self = shared_from_this();
    co_await build(source, rows);
    if (!isDisposed())
        setBusy(false);
    co_return true;
}

QCoro::Task<> TableModel::build(IDataSourceModel* source, Data rows) {
    const auto self = shared_from_this();
    if (dataSourceId() && !S::isNullOrEmpty(Value(*dataSourceId())) && source &&
        source->id() != *dataSourceId()) {
        notifyListeners(QStringLiteral("list"), Value());
        co_return;
    }
    // Edits not posted yet are posted before the rows they belong to go; what cannot be posted stays in
    // the record that takes the row's place, shown and dirty, and goes with the next completion.
    for (const auto& [index, row] : std::map<int, RowPtr>(m_rows)) {
        if (!row->dirty())
            continue;
        co_await row->complete();
        if (isDisposed())
            co_return;
    }
    // Not posted, or answered again while being posted.
    std::vector<subform::UnpostedAnswers> unposted;
    for (const auto& [index, row] : m_rows)
        if (row->dirty())
            unposted.push_back(subform::unpostedAnswers(*row, index, row->fields()));
    if (m_header && !m_header->cellPrototype().isNull())
        buildDynamicColumns(rows);
    setClean();
    disposeRows();
    forgetSelection();
    // The table keeps its rows in an order of its own: its sorts reorder neither the source's rows nor
    // those of the other elements that show them (the records themselves stay shared).
    Data own;
    own.addAll(*rows.list());
    rows = own;
    // A header never shows a sort the rows do not have: the marked column sorts the new rows too.
    if (m_header)
        for (const auto& cell : m_header->cells())
            if (cell->sorted() && cell->sortField())
                sortRowsBy(*cell, rows);
    publishPage(1);
    setData(rows.toValue());
    for (const auto& [index, answers] :
         subform::placeUnposted(rows, unposted, QStringLiteral("table row"), kTableCaller))
        if (const RowPtr row = getRowModel(index))
            subform::restoreAnswers(row->fields(), *answers);
    notifyListeners(QStringLiteral("list"), Value());
}

void TableModel::buildDynamicColumns(const Data& rows) {
    m_header->clearCells();
    m_unnamedColumnKeys.clear();
    if (!m_prototypeRow)
        return;
    const XmlElement rowCellPrototype = m_prototypeRow->cellPrototype();
    pugi::xml_node rowNode = m_prototypeRow->element().node();
    std::vector<pugi::xml_node> generated;
    for (pugi::xml_node child = rowNode.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element &&
            QString::fromUtf8(child.name()).toLower() == QLatin1String("cell"))
            generated.push_back(child);
    for (const pugi::xml_node& child : generated)
        rowNode.remove_child(child);
    if (!rows.isEmpty() && rows.at(0).isMap()) {
        const QString headerText = tableSerialisedNode(m_header->cellPrototype().node());
        const QString rowText = tableSerialisedNode(rowCellPrototype.node());
        // The prototype row took its id (given or generated) when the table was read, and its bindings of
        // the record name the row by it: with an id a binding cannot name, every key is read by place.
        const bool rowNamed = isBindingName(QString::fromUtf8(rowNode.attribute("id").value()));
        const QStringList keys = columnKeys(rows.at(0));
        // A key holding a brace, written into the header cell's markup, could make a binding of it: the
        // header publishes such keys, and their cells read them by place.
        QStringList bracedKeys;
        for (const QString& key : keys)
            if (holdsBrace(key))
                bracedKeys.append(key);
        if (!bracedKeys.isEmpty())
            m_header->publishColumns(m_columnsSource, bracedKeys);
        const std::optional<QString> sortText =
            Xml::get(m_header->cellPrototype().node(), QStringLiteral("sort"));
        qsizetype braced = 0;
        for (const QString& key : keys) {
            // A key is data: written into the markup as text, it can add no element or attribute.
            const QString field = Template::escapeXml(key);
            const bool bracedKey = holdsBrace(key);
            QString headerCell = headerText;
            headerCell.replace(
                QStringLiteral("{field}"),
                bracedKey ? QStringLiteral("{%1:%2.columns}").arg(m_columnsSource, QString::number(braced++))
                          : field);
            auto cell = TableHeaderCellModel::fromXmlString(m_header.get(), headerCell);
            // The sort is read from the prototype as written, not bound, with the key put into it as a
            // whole: it names the key itself, not a path, and a comma in the key separates nothing.
            if (cell)
                cell->setSortOfKey(sortText, key);
            if (cell && !cell->visible())
                cell.reset();
            // Each generated row cell reads its own field of the row's record. A key a binding cannot
            // name is read from the row's values of such keys, by its place among them: the key itself
            // never enters the markup.
            const bool named = rowNamed && isBindingName(key);
            const QString reference =
                named ? QStringLiteral("{data.") + field + QLatin1Char('}')
                      : QStringLiteral("{%1:%2.columns}")
                            .arg(m_columnsSource, QString::number(m_unnamedColumnKeys.size()));
            QString rowCell = rowText;
            rowCell.replace(QStringLiteral("{field}"), reference);
            const auto parsed = rowText.isEmpty() ? nullptr : Xml::tryParse(rowCell);
            if (!cell || !parsed || !parsed->document_element())
                continue;
            if (!named)
                m_unnamedColumnKeys.append(key);
            m_header->appendCell(cell);
            rowNode.append_copy(parsed->document_element()).set_name("CELL");
        }
    }
    // Rows are built from the prototype: it takes the generated cells in place of the single one.
    if (!generated.empty() || !rows.isEmpty()) {
        auto copy = std::make_shared<pugi::xml_document>();
        copy->append_copy(rowNode);
        for (pugi::xml_node child = copy->document_element().first_child(); child;) {
            pugi::xml_node next = child.next_sibling();
            if (child.type() == pugi::node_element &&
                tableSerialisedNode(child).contains(QStringLiteral("{field}")))
                copy->document_element().remove_child(child);
            child = next;
        }
        m_prototype = WidgetModel::prototypeOf(XmlElement::rootOf(copy));
    }
    measuredRowSize.reset();
    measuredHeaderSize.reset();
}

TableModel::RowPtr TableModel::getRowModel(int index, const TableRowModel* preferred) {
    const Value rows = data();
    if (!rows.isList() || index < 0 || qsizetype(rows.asList().size()) < qsizetype(index) + 1)
        return nullptr;
    if (const auto cached = m_rows.find(index); cached != m_rows.end())
        return cached->second;
    const Value& record = rows.asList().at(size_t(index));
    if (!m_spareRows.empty()) {
        // A row let go of shows this record now: the one the asking view showed, when it is spare.
        auto spare = std::find_if(m_spareRows.begin(), m_spareRows.end(),
                                  [preferred](const RowPtr& row) { return row.get() == preferred; });
        if (spare == m_spareRows.end())
            spare = std::prev(m_spareRows.end());
        RowPtr row = *spare;
        m_spareRows.erase(spare);
        row->showRecord(record);
        m_rows[index] = row;
        return row;
    }
    auto row = TableRowModel::fromXml(this, m_prototype, record);
    if (!row)
        return nullptr;
    if (m_prototypeRow)
        if (const auto height = m_prototypeRow->height())
            m_heights[QStringLiteral("row")] = *height;
    row->dirtyObservable()->registerListener(
        modelListener([this](Observable&) { onRowDirty(); }, &kTableRowDirtyTag));
    m_rows[index] = row;
    return row;
}

TableModel::RowPtr TableModel::getEmptyRowModel() {
    auto row = TableRowModel::fromXml(this, m_prototype);
    if (!row)
        return nullptr;
    for (const auto& cell : row->cells())
        cell->setVisible(Value(false));
    return row;
}

TableRowModel* TableModel::cachedRow(int index) const {
    const auto found = m_rows.find(index);
    return found == m_rows.end() ? nullptr : found->second.get();
}

void TableModel::retainRows(int first, int last, int margin) {
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        TableRowModel* row = it->second.get();
        const bool near = it->first >= first - margin && it->first < last + margin;
        if (near || row->dirty() || row == m_selectedRow ||
            subform::holdsAnswersOutsideRecord(*row, row->fields())) {
            ++it;
            continue;
        }
        // A row without fields holds nothing of its own but its record: it serves the next record
        // that comes into view. One with fields keeps their state, so it goes.
        if (row->fields().empty() && m_spareRows.size() < kMaxSpareRows)
            m_spareRows.push_back(it->second);
        else
            row->dispose();
        it = m_rows.erase(it);
    }
}

void TableModel::disposeRows() {
    std::map<int, RowPtr> rows;
    rows.swap(m_rows);
    for (const auto& [index, row] : rows)
        row->dispose();
    std::vector<RowPtr> spares;
    spares.swap(m_spareRows);
    for (const RowPtr& row : spares)
        row->dispose();
}

void TableModel::forgetSelection() {
    m_selectedRow = nullptr;
    m_selectedCell = nullptr;
}

void TableModel::onRowDirty() {
    bool any = false;
    for (const auto& [index, row] : m_rows)
        if (row->dirty()) {
            any = true;
            break;
        }
    m_dirty->set(Value(any));
}

// ---- Selection

void TableModel::onSelect(TableRowModel* row, TableRowCellModel* cell) {
    if (row == m_selectedRow && cell == m_selectedCell) {
        if (row)
            row->setSelected(false);
        if (cell)
            cell->setSelected(false);
        forgetSelection();
        setProperty(m_selected, QStringLiteral("selected"), Value::list());
        return;
    }
    if (m_selectedRow)
        m_selectedRow->setSelected(false);
    if (m_selectedCell)
        m_selectedCell->setSelected(false);
    if (row)
        row->setSelected(true);
    if (cell)
        cell->setSelected(true);
    m_selectedRow = row;
    m_selectedCell = cell;
    const Value record = row ? row->data() : Value();
    setProperty(m_selected, QStringLiteral("selected"), record.isNone() ? Value::list() : record);
}

// ---- Sorting

QCoro::Task<bool> TableModel::onSort(int index) {
    const auto self = shared_from_this();
    setBusy(true);
    co_await sort(index);
    if (!isDisposed())
        setBusy(false);
    co_return true;
}

void TableModel::sortRowsBy(const TableHeaderCellModel& cell, Data& rows) const {
    Sort sorter(nullptr, Value(cell.sortAscending()), cell.sortField() ? Value(*cell.sortField()) : Value(),
                cell.sortType() ? Value(*cell.sortType()) : Value(), QString(), Value(false));
    sorter.setFieldIsKey(cell.sortsByKey());
    sorter.sortRows(rows);
}

QCoro::Task<> TableModel::sort(int index) {
    const auto self = shared_from_this();
    setBusy(true);
    Data rows(data());
    if (m_header) {
        const auto& cells = m_header->cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            TableHeaderCellModel& cell = *cells[i];
            if (int(i) != index) {
                cell.markSorted(false);
                continue;
            }
            cell.markSorted(true);
            cell.setSortAscending(!cell.sortAscending());
            if (recordCount() > 0)
                sortRowsBy(cell, rows);
        }
    }
    // A dirty row keeps its answers: it follows its record to the record's new place.
    std::map<const ValueMap*, RowPtr> dirtyRows;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const Value record = it->second->data();
        const Value first = record.isList() && !record.asList().empty() ? record.asList().front() : record;
        if (it->second->dirty() && first.isMap()) {
            dirtyRows[&first.asMap()] = it->second;
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    disposeRows();
    forgetSelection();
    if (!dirtyRows.empty())
        for (qsizetype i = 0; i < rows.length(); ++i)
            if (rows.at(i).isMap())
                if (const auto found = dirtyRows.find(&rows.at(i).asMap()); found != dirtyRows.end())
                    m_rows[int(i)] = found->second;
    notifyListeners(QStringLiteral("list"), Value());
    setBusy(false);
    co_return;
}

// ---- Export

QString TableModel::csvText() const {
    return csvTextOf(data());
}

QString TableModel::csvTextOf(const Value& records) {
    return Data::from(records).toCsv();
}

QCoro::Task<bool> TableModel::exportCsv() {
    const QByteArray bytes = csvText().toUtf8();
    PageServices::instance().fileSaveAs(bytes, S::newId() + QStringLiteral(".csv"));
    co_return true;
}

// ---- Sub-form

bool TableModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

void TableModel::setClean() {
    m_dirty->set(Value(false));
    for (const auto& [index, row] : m_rows)
        row->setClean();
}

QCoro::Task<bool> TableModel::complete() {
    const auto self = shared_from_this();
    setBusy(true);
    bool result = true;
    if (dirty()) {
        // Every row is completed; one that was not delivered makes the whole completion fail.
        for (const auto& [index, row] : std::map<int, RowPtr>(m_rows)) {
            const bool done = co_await row->complete();
            if (isDisposed())
                co_return false;
            result = result && done;
        }
    }
    setBusy(false);
    co_return result;
}

QCoro::Task<bool> TableModel::onComplete() {
    co_return co_await WidgetRuntime::runEvent(*this, m_oncomplete);
}

QCoro::Task<> TableModel::onPull() {
    co_await WidgetRuntime::runEvent(*this, m_onpulldown);
}

} // namespace vyn
