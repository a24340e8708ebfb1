/*
 * Adds the choice of a clipped axis to a range transition and translates the size and align words
 * into the values the size view lays out with. Words are compared in lower case, and an unknown
 * one falls back to a default.
 */
#include "widgets/animation/animation_child/size/size_transition_model.h"

#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"

namespace vyn {

// Clamping holds both ends within 0 and 1, so a `to` of 1.5 reads 1.
SizeTransitionModel::SizeTransitionModel(WidgetModel* parent, const QString& id)
    : RangeTransitionModel(parent, id, {.clamp = true}) {}

SizeTransitionModel::~SizeTransitionModel() = default;

void SizeTransitionModel::deserialize(const XmlElement& element) {
    RangeTransitionModel::deserialize(element);
    setSize(Value(Xml::get(element.node(), QStringLiteral("size"))));
}

std::optional<QString> SizeTransitionModel::size() const {
    return slotText(m_size);
}

void SizeTransitionModel::setSize(const Value& value) {
    setProperty(m_size, QStringLiteral("size"), value);
}

bool SizeTransitionModel::vertical() const {
    return size().value_or(QString()).toLower() == QLatin1String("height");
}

double SizeTransitionModel::axisAlignment() const {
    const QString word = align().value_or(QString()).toLower();
    if (word == QLatin1String("start"))
        return -1;
    if (word == QLatin1String("end"))
        return 1;
    // An unset align, "center" and a misspelt word all end here.
    return 0;
}

} // namespace vyn
