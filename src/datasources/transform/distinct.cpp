/*
 * Keeps the first row for each value of one field and drops the later ones. `apply` hands the rows
 * to `distinctRows`, which turns each value into a `ValueIdentity` and remembers the ones seen in
 * a hash set. `ValueIdentity::of` decides which values are equal, and `qHash` must agree with it;
 * `Calc` counts its totals by the same identity.
 */
#include "datasources/transform/distinct.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

#include <QSet>

#include <cmath>

namespace vyn {

Distinct::Distinct(WidgetModel* parent, const QString& id)
    : TransformModel(parent, id) {}

WidgetModel::Ptr Distinct::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Distinct>(QStringLiteral("distinct.Model"), parent, element);
}

void Distinct::deserialize(const XmlElement& element) {
    TransformModel::deserialize(element);
    setField(Xml::get(element.node(), QStringLiteral("field")));
}

void Distinct::setEnabled(const std::optional<QString>& text) {
    // Without any text, and before the property exists, "true" is used, so the transform is
    // enabled by default. Once the property exists, a missing text is passed on as it is.
    TransformModel::setEnabled(text || enabledObservable() ? text : std::optional(QStringLiteral("true")));
}

std::optional<QString> Distinct::field() const {
    return m_field ? S::toStr(m_field->get()) : std::nullopt;
}

void Distinct::setField(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.listen = false;
    setAttribute(m_field, QStringLiteral("field"), text, spec);
}

// The kind is part of the identity, so the text "1", the integer 1 and the boolean true are three
// values. A none value keeps the default identity.
ValueIdentity ValueIdentity::of(const Value& value) {
    ValueIdentity id;
    switch (value.kind()) {
    case Value::Kind::None:
        break;
    case Value::Kind::Text:
        id.kind = Kind::Text;
        id.text = value.toText();
        break;
    case Value::Kind::Bool:
        id.kind = Kind::Bool;
        id.integer = value.toBool() ? 1 : 0;
        break;
    case Value::Kind::Int:
        id.kind = Kind::Integer;
        id.integer = value.toInt();
        break;
    case Value::Kind::Double: {
        const double d = value.toDouble();
        // An integral real is the integer of the same value; every NaN is one value.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) {
            id.kind = Kind::Integer;
            id.integer = qint64(d);
        } else if (std::isnan(d)) {
            // NaN is not equal to itself, so as a real it would never match. It is held as text,
            // and the kind `Other` keeps it apart from the text "NaN".
            id.kind = Kind::Other;
            id.text = QStringLiteral("NaN");
        } else {
            id.kind = Kind::Real;
            id.real = d;
        }
        break;
    }
    default:
        id.kind = Kind::Other;
        id.text = S::toStr(value).value_or(QString());
        break;
    }
    return id;
}

// Hashes the member that `of` fills for the kind. A kind added there needs its case here too if it
// uses another member than `integer`, or all its values would share one hash.
size_t qHash(const ValueIdentity& identity, size_t seed) {
    switch (identity.kind) {
    case ValueIdentity::Kind::Text:
    case ValueIdentity::Kind::Other:
        return qHashMulti(seed, char(identity.kind), identity.text);
    case ValueIdentity::Kind::Real:
        return qHashMulti(seed, char(identity.kind), identity.real);
    default:
        return qHashMulti(seed, char(identity.kind), identity.integer);
    }
}

QCoro::Task<> Distinct::apply(Data rows) {
    if (enabled())
        distinctRows(rows);
    co_return;
}

void Distinct::distinctRows(Data& rows) const {
    const std::optional<QString> name = field();
    // Without a field name the rows stay as they are.
    if (!name || name->isEmpty())
        return;
    QSet<ValueIdentity> seen;
    seen.reserve(rows.length());
    ValueList kept;
    for (const Value& row : rows) {
        // The name is looked up as one key of the row. A row that is no map or lacks the key
        // counts as holding none, so only the first such row is kept.
        const Value* found = row.isMap() ? row.asMap().find(*name) : nullptr;
        const qsizetype before = seen.size();
        seen.insert(ValueIdentity::of(found ? *found : Value()));
        // An unchanged size means that the value was already in the set. The values a, b, a keep
        // the first two rows, in their order.
        if (seen.size() == before)
            continue;
        // A kept map row gets a map of its own, so setting a key in it later does not change the
        // row it came from.
        kept.push_back(row.isMap() ? Value(std::make_shared<ValueMap>(row.asMap())) : row);
    }
    *rows.list() = std::move(kept);
}

} // namespace vyn
