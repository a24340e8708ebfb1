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
    return ElementFactory::guarded(QStringLiteral("distinct.Model"), [&]() -> Ptr {
        auto model = std::make_shared<Distinct>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    });
}

void Distinct::deserialize(const XmlElement& element) {
    TransformModel::deserialize(element);
    setField(Xml::get(element.node(), QStringLiteral("field")));
}

void Distinct::setEnabled(const std::optional<QString>& text) {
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

QString Distinct::identity(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::None:
        return QStringLiteral("-");
    case Value::Kind::Text:
        return QLatin1Char('t') + value.toText();
    case Value::Kind::Bool:
        return value.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    case Value::Kind::Int:
        return QLatin1Char('n') + QString::number(value.toInt());
    case Value::Kind::Double: {
        const double d = value.toDouble();
        // An integral real shares the identity of the integer of the same value.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QLatin1Char('n') + QString::number(qint64(d));
        return QLatin1Char('n') + S::realToText(d);
    }
    default:
        return QLatin1Char('o') + S::toStr(value).value_or(QString());
    }
}

QCoro::Task<> Distinct::apply(Data rows) {
    if (!enabled())
        co_return;
    const std::optional<QString> name = field();
    if (!name || name->isEmpty())
        co_return;
    QSet<QString> seen;
    seen.reserve(rows.length());
    ValueList kept;
    for (const Value& row : rows) {
        const Value* found = row.isMap() ? row.asMap().find(*name) : nullptr;
        if (seen.contains(identity(found ? *found : Value())))
            continue;
        seen.insert(identity(found ? *found : Value()));
        kept.push_back(row.isMap() ? Value(std::make_shared<ValueMap>(row.asMap())) : row);
    }
    *rows.list() = std::move(kept);
}

} // namespace vyn
