/*
 * Computes a field from the rows and writes it back into them. `apply` picks the operation; the
 * aggregates make two passes, first collecting one result per group key from `groupOf`, then
 * writing that result into each row of the group. `total` counts equal values over all rows, and
 * `evaluate` treats the source as an expression to work out row by row. Without a target nothing
 * is written.
 */
#include "datasources/transform/calc.h"

#include "datasources/transform/distinct.h"
#include "eval/eval.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

#include <exception>

namespace vyn {

namespace {

const QString kCalcCaller = QStringLiteral("calc.Model");

/// The shortest text of `d` as an expression reads it: a number literal has a fraction or an exponent,
/// never both, so an exponent form such as 2.5e+21 is written with its digits run together (25e20).
QString literalText(double d) {
    const QString text = S::realToText(d);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Text with only a fraction, such as 0.5, or only an exponent, such as 1e+21, can be read as
    // it is.
    if (e < 0 || point < 0 || point > e)
        return text;
    const qsizetype fraction = e - point - 1;
    // For 2.5e+21 the fraction has 1 digit, so the exponent becomes 21 - 1 = 20 and the result is
    // "25e20". Likewise -1.25e-07 becomes "-125e-9".
    const qint64 exponent = text.mid(e + 1).toLongLong() - fraction;
    return text.left(point) + text.mid(point + 1, fraction) + QLatin1Char('e') + QString::number(exponent);
}

} // namespace

Calc::Calc(WidgetModel* parent, const QString& id, const std::optional<QString>& operation,
           const std::optional<QString>& source, const std::optional<QString>& target,
           const std::optional<QString>& precision, const std::optional<QString>& group)
    : TransformModel(parent, id)
    , m_operation(operation ? std::optional(operation->toLower()) : std::nullopt)
    , m_sourceField(source)
    , m_target(target)
    , m_precision(precision) {
    // The parts are not trimmed: blanks around a comma belong to the field names.
    if (group)
        m_groups = group->split(QLatin1Char(','));
}

WidgetModel::Ptr Calc::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(kCalcCaller, [&]() -> Ptr {
        const pugi::xml_node node = element.node();
        const auto read = [&](const char* name) { return Xml::get(node, QLatin1String(name)); };
        // The attributes go in through the constructor, which is the only place that sets them; a
        // missing id becomes an empty text.
        auto model = std::make_shared<Calc>(parent, read("id").value_or(QString()), read("operation"),
                                            read("source"), read("target"), read("precision"), read("group"));
        model->deserialize(element);
        return model;
    });
}

// With the fields a and b holding x and y, the key is "[x][y]". The brackets keep the values "ab",
// "c" apart from "a", "bc". All passes must take their keys from here, or the results would not
// find their rows.
std::optional<QString> Calc::groupOf(const Value& row) const {
    if (!m_groups)
        return QStringLiteral("*");
    QString key;
    bool any = false;
    for (const QString& field : *m_groups) {
        const Value v = Data::readValue(row, field);
        if (v.isNone())
            continue;
        any = true;
        key += QLatin1Char('[') + S::toStr(v).value_or(QString()) + QLatin1Char(']');
    }
    return any ? std::optional(key) : std::nullopt;
}

// None when there is no precision or it cannot be read as an integer; avg and eval then skip the
// rounding.
std::optional<qint64> Calc::precisionDigits() const {
    return m_precision ? S::toInt(Value(*m_precision)) : std::nullopt;
}

// Does nothing when disabled or when the source or operation is missing; an operation with an
// unknown name falls through all branches and leaves the rows unchanged.
QCoro::Task<> Calc::apply(Data rows) {
    if (!enabled() || !m_sourceField || !m_operation)
        co_return;
    const QString& op = *m_operation;
    if (op == QLatin1String("sum"))
        writeGroups(rows, sums(rows));
    else if (op == QLatin1String("min"))
        writeGroups(rows, extremes(rows, true));
    else if (op == QLatin1String("max"))
        writeGroups(rows, extremes(rows, false));
    else if (op == QLatin1String("avg"))
        average(rows);
    else if (op == QLatin1String("cnt") || op == QLatin1String("count")) {
        const Table table = counts(rows);
        if (!m_target)
            co_return;
        for (const Value& row : rows) {
            const std::optional<QString> group = groupOf(row);
            // The table holds reals, so the count is turned into an integer before it is written.
            if (group && table.contains(*group))
                Data::writeValue(row, *m_target, Value(S::toInt(Value(table.value(*group)))));
        }
    } else if (op == QLatin1String("total"))
        total(rows);
    else if (op == QLatin1String("eval"))
        evaluate(rows);
}

Calc::Table Calc::sums(const Data& rows) const {
    Table table;
    for (const Value& row : rows) {
        const std::optional<QString> group = groupOf(row);
        const std::optional<double> v = S::toDouble(Data::readValue(row, *m_sourceField));
        if (!group || !v)
            continue;
        // A new group starts at 0.0, the value QHash gives a missing entry. Rows without a group
        // key or a number add nothing.
        table[*group] += *v;
    }
    return table;
}

Calc::Table Calc::extremes(const Data& rows, bool minimum) const {
    Table table;
    for (const Value& row : rows) {
        const std::optional<QString> group = groupOf(row);
        const std::optional<double> v = S::toDouble(Data::readValue(row, *m_sourceField));
        if (!group || !v)
            continue;
        const auto it = table.find(*group);
        // The first number of a group is stored as it is. Starting from 0 instead would make the
        // minimum of 3 and 5 come out as 0.
        if (it == table.end())
            table.insert(*group, *v);
        else if (minimum ? *v < *it : *v > *it)
            *it = *v;
    }
    return table;
}

Calc::Table Calc::counts(const Data& rows) const {
    Table table;
    for (const Value& row : rows) {
        const std::optional<QString> group = groupOf(row);
        // Any value counts, number or not: "x", 4 and none give 2.
        if (!group || Data::readValue(row, *m_sourceField).isNone())
            continue;
        table[*group] += 1.0;
    }
    return table;
}

// A row whose own source is no number still gets its group's result. A group without any usable
// value has no entry in the table, so its rows keep their target as it was, not 0.
void Calc::writeGroups(const Data& rows, const Table& table) const {
    if (!m_target)
        return;
    for (const Value& row : rows) {
        const std::optional<QString> group = groupOf(row);
        if (group && table.contains(*group))
            Data::writeValue(row, *m_target, Value(table.value(*group)));
    }
}

void Calc::average(const Data& rows) const {
    // The values that are numbers, read like those of a sum (dotted paths too), and only they count.
    Table sum;
    Table count;
    for (const Value& row : rows) {
        const std::optional<QString> group = groupOf(row);
        const std::optional<double> v = S::toDouble(Data::readValue(row, *m_sourceField));
        if (!group || !v)
            continue;
        sum[*group] += *v;
        count[*group] += 1.0;
    }
    const std::optional<qint64> digits = precisionDigits();
    QHash<QString, Value> averages;
    // Walking `count` rules out a division by zero, since each of its entries is at least 1.
    // Values 1, 2 and 2 give 5 / 3.
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        const double avg = sum.value(it.key()) / it.value();
        Value result(avg);
        // The rounding is done by the evaluator, as for eval, so the average has to be written as
        // a literal it can read. It runs once per group, not once per row.
        if (digits)
            result = Eval::evaluate(QStringLiteral("round(") + literalText(avg) + QStringLiteral(", ") +
                                    *m_precision + QLatin1Char(')'));
        averages.insert(it.key(), result);
    }
    if (!m_target)
        return;
    for (const Value& row : rows) {
        const std::optional<QString> group = groupOf(row);
        if (group && averages.contains(*group))
            Data::writeValue(row, *m_target, averages.value(*group));
    }
}

// Groups do not divide the count; they only decide which rows are written. A row without a group
// key is counted but gets no target. The values a, b, a give 2, 1, 2, and rows without a value are
// counted together.
void Calc::total(const Data& rows) const {
    // Values are told apart as they are: the number 1 and the text "1" count apart.
    QHash<ValueIdentity, qint64> counts;
    for (const Value& row : rows)
        ++counts[ValueIdentity::of(Data::readValue(row, *m_sourceField))];
    if (!m_target)
        return;
    for (const Value& row : rows) {
        if (!groupOf(row))
            continue;
        Data::writeValue(row, *m_target,
                         Value(counts.value(ValueIdentity::of(Data::readValue(row, *m_sourceField)))));
    }
}

void Calc::evaluate(const Data& rows) const {
    // The bindings are found once, in the source as written, and their values are read anew for
    // each row. With source "x" and precision "2", the expression is "round(x, 2)".
    const QList<Binding> bindings = Binding::getBindings(*m_sourceField);
    const QString expression = precisionDigits() ? QStringLiteral("round(") + *m_sourceField +
                                                       QStringLiteral(", ") + *m_precision + QLatin1Char(')')
                                                 : *m_sourceField;
    for (const Value& row : rows) {
        // The guard is inside the loop, so a row whose expression throws is logged and keeps its
        // target while the following rows are still worked out.
        try {
            const Value result = Eval::evaluate(expression, Binding::readValues(bindings, row));
            if (m_target)
                Data::writeValue(row, *m_target, result);
        } catch (const std::exception& e) {
            Log::debug(QString::fromUtf8(e.what()), kCalcCaller);
        }
    }
}

} // namespace vyn
