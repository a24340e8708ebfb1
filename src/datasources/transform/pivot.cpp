/*
 * Turns a list of records into a cross table held as text, ending in an average row and a total
 * row. `apply` hands the rows to `pivot`, which first groups the records by row value and column
 * value while summing the field, then writes one output map per group, and last derives the two
 * summary rows from those finished maps. The rows are replaced only once the whole table exists,
 * so an exception or an empty answer leaves them as they were. Row, column and field must all be
 * set before `apply` runs.
 */
#include "datasources/transform/pivot.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

#include <QHash>

#include <stdexcept>

namespace vyn {

namespace {

const QString kPivotCaller = QStringLiteral("pivot.Model");

QString twoDecimals(double d) {
    return QString::number(d, 'f', 2);
}

// One cell while records are being summed. `sum` stays empty until a numeric amount arrives, which
// keeps a cell without numbers apart from one whose amounts add up to 0.
struct Cell {
    QString column;
    std::optional<double> sum;
};

// One output row in the making. `cells` keeps the columns in order of first appearance, and
// `byColumn` gives a column's index in `cells`, so the two must grow together.
struct RowEntry {
    QString value;
    std::vector<Cell> cells;
    QHash<QString, size_t> byColumn;
};

// A field that reads as none counts as absent, which is what the checks in `pivot` rely on.
std::optional<QString> textAt(const Value& record, const QString& path) {
    const Value v = Data::readValue(record, path);
    return v.isNone() ? std::nullopt : S::toStr(v);
}

} // namespace

Pivot::Pivot(WidgetModel* parent, const QString& id)
    : TransformModel(parent, id) {}

WidgetModel::Ptr Pivot::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(kPivotCaller, [&]() -> Ptr {
        const pugi::xml_node node = element.node();
        auto model =
            std::make_shared<Pivot>(parent, Xml::get(node, QStringLiteral("id")).value_or(QString()));
        model->setRowField(Xml::get(node, QStringLiteral("row")));
        model->setColumnField(Xml::get(node, QStringLiteral("column")));
        model->setValueField(Xml::get(node, QStringLiteral("field")));
        model->deserialize(element);
        return model;
    });
}

std::optional<QString> Pivot::rowField() const {
    return m_row ? S::toStr(m_row->get()) : std::nullopt;
}

void Pivot::setRowField(const std::optional<QString>& text) {
    setAttribute(m_row, QStringLiteral("row"), text);
}

std::optional<QString> Pivot::columnField() const {
    return m_column ? S::toStr(m_column->get()) : std::nullopt;
}

void Pivot::setColumnField(const std::optional<QString>& text) {
    setAttribute(m_column, QStringLiteral("column"), text);
}

std::optional<QString> Pivot::valueField() const {
    return m_field ? S::toStr(m_field->get()) : std::nullopt;
}

void Pivot::setValueField(const std::optional<QString>& text) {
    setAttribute(m_field, QStringLiteral("field"), text);
}

QCoro::Task<> Pivot::apply(Data rows) {
    if (!enabled())
        co_return;
    try {
        // `pivot` builds a list of its own and only reads `rows`, so the assignment through the
        // list pointer is the single point where the data changes.
        if (std::optional<ValueList> table = pivot(rows))
            *rows.list() = std::move(*table);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kPivotCaller);
    }
}

std::optional<ValueList> Pivot::pivot(const Data& rows) const {
    const std::optional<QString> column = columnField();
    const std::optional<QString> row = rowField();
    const std::optional<QString> field = valueField();
    // Thrown before a record is read; `apply` catches and logs it.
    if (!column || !row || !field)
        throw std::invalid_argument("A pivot needs its row, column and field attributes");

    // Groups in order of first appearance, which becomes the order of the output rows. `entryOf`
    // holds indexes rather than pointers because the vector may move its elements as it grows.
    std::vector<RowEntry> entries;
    QHash<QString, size_t> entryOf;
    bool anyColumn = false;
    bool anyRow = false;
    bool anyField = false;
    qsizetype withoutColumn = 0;
    for (const Value& record : rows) {
        const std::optional<QString> c = textAt(record, *column);
        const std::optional<QString> r = textAt(record, *row);
        const std::optional<QString> f = textAt(record, *field);
        // Noted before any record is skipped, so each flag tells whether its field has a value in
        // at least one record, whatever the other two fields hold.
        anyColumn = anyColumn || c;
        anyRow = anyRow || r;
        anyField = anyField || f;
        // Tested ahead of the column, so a record lacking both values is not counted in
        // `withoutColumn`.
        if (!r)
            continue;
        // A record without a column value has no cell to go to: it alone is left out, not the table.
        if (!c) {
            ++withoutColumn;
            continue;
        }
        auto found = entryOf.constFind(*r);
        if (found == entryOf.constEnd()) {
            entries.push_back(RowEntry{*r, {}, {}});
            found = entryOf.insert(*r, entries.size() - 1);
        }
        // Taken only after a possible `push_back`, which could otherwise leave the reference
        // dangling.
        RowEntry& entry = entries[*found];
        size_t cellIndex = 0;
        const auto cell = entry.byColumn.constFind(*c);
        if (cell == entry.byColumn.constEnd()) {
            entry.cells.push_back(Cell{*c, {}});
            cellIndex = entry.cells.size() - 1;
            entry.byColumn.insert(*c, cellIndex);
        } else {
            cellIndex = *cell;
        }
        // An amount that is missing or not a number adds nothing, yet its cell has been created
        // above and so still takes part in the row's average.
        if (const std::optional<double> amount = f ? S::toDouble(Value(*f)) : std::nullopt) {
            std::optional<double>& sum = entry.cells[cellIndex].sum;
            sum = sum.value_or(0.0) + *amount;
        }
    }

    const auto notFound = [](const QString& what, const QString& name) {
        Log::exception(what + name + QStringLiteral(" not found in data set"), kPivotCaller);
    };
    // All three are tested before returning, so one pass logs every missing field.
    if (!anyColumn)
        notFound(QStringLiteral("Column "), *column);
    if (!anyRow)
        notFound(QStringLiteral("Row "), *row);
    if (!anyField)
        notFound(QStringLiteral("Field "), *field);
    if (!anyColumn || !anyRow || !anyField)
        return std::nullopt;
    if (withoutColumn > 0)
        Log::warning(QStringLiteral("%1 record(s) without a value in column %2 left out of the pivot")
                         .arg(withoutColumn)
                         .arg(*column),
                     kPivotCaller);

    ValueList table;
    const QString kTime = QStringLiteral("TIME");
    const QString kAvg = QStringLiteral("AVG");
    const QString kTotal = QStringLiteral("TOTAL");
    // Every key of the output rows in order of first appearance, for the summary rows.
    QStringList keys;
    QSet<QString> known;
    const auto note = [&](const QString& key) {
        if (!known.contains(key)) {
            known.insert(key);
            keys.append(key);
        }
    };
    for (const RowEntry& entry : entries) {
        auto out = std::make_shared<ValueMap>();
        out->insert(kTime, Value(entry.value));
        note(kTime);
        double total = 0;
        int count = 0;
        for (const Cell& cell : entry.cells) {
            out->insert(cell.column, Value(cell.sum ? S::realToText(*cell.sum) : QStringLiteral("null")));
            note(cell.column);
            total += cell.sum.value_or(0.0);
            ++count;
        }
        // The divisor is the number of cells this row has, those without a sum included: cells of
        // 10, none and 5 give a total of 15 over 3, so "5.00". Columns that occur only in other
        // rows do not count.
        out->insert(kAvg, Value(count == 0 ? QString() : twoDecimals(total / count)));
        out->insert(kTotal, Value(S::realToText(total)));
        note(kAvg);
        note(kTotal);
        table.push_back(Value(out));
    }

    // Each key's total over the output rows, summed row by row in their order: one pass over the cells
    // rather than a look-up of every key in every row, which outside data can make millions.
    QHash<QString, double> sums;
    sums.reserve(keys.size());
    // Reads the texts written above, so the AVG column adds up averages already rounded to two
    // decimals.
    for (const Value& out : table)
        for (const auto& [key, v] : out.asMap())
            if (const std::optional<double> d = S::toDouble(v))
                sums[key] += *d;
    auto averageRow = std::make_shared<ValueMap>();
    auto totalRow = std::make_shared<ValueMap>();
    // Taken before the summary rows are appended. A column's average divides by all output rows,
    // even those without that column: a lone 10 in a table of two rows averages "5.00".
    const double outputRows = double(table.size());
    for (const QString& key : std::as_const(keys)) {
        const auto sum = sums.constFind(key);
        // A key without a single numeric value gets no entry in either summary row.
        if (sum == sums.constEnd())
            continue;
        averageRow->insert(key, Value(twoDecimals(*sum / outputRows)));
        totalRow->insert(key, Value(S::realToText(*sum)));
    }
    // Set after the loop, because row values that read as numbers are summed under TIME too and
    // the label has to replace that sum.
    averageRow->insert(kTime, Value(kAvg));
    // Each summary row leaves the other's column blank, while the average row's AVG stays the mean
    // of the row averages.
    averageRow->insert(kTotal, Value(QString()));
    totalRow->insert(kTime, Value(kTotal));
    totalRow->insert(kAvg, Value(QString()));
    table.push_back(Value(averageRow));
    table.push_back(Value(totalRow));
    return table;
}

} // namespace vyn
