/*
 * Keeps the settings of a flip card as text slots, along with the face its last run ended on.
 * deserialize reads align and direction but not side, which FlipCardView writes through setSide
 * when a run completes or is dismissed.
 */
#include "widgets/animation/animation_child/flip/flip_card_model.h"

#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"

namespace vyn {

FlipCardModel::~FlipCardModel() = default;

void FlipCardModel::deserialize(const XmlElement& element) {
    AnimationChildModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAlign(Value(Xml::get(node, QStringLiteral("align"))));
    setDirection(Value(Xml::get(node, QStringLiteral("direction"))));
}

std::optional<QString> FlipCardModel::align() const {
    return slotText(m_align);
}

std::optional<QString> FlipCardModel::direction() const {
    return slotText(m_direction);
}

std::optional<QString> FlipCardModel::side() const {
    return slotText(m_side);
}

void FlipCardModel::setAlign(const Value& value) {
    setProperty(m_align, QStringLiteral("align"), value);
}

void FlipCardModel::setDirection(const Value& value) {
    setProperty(m_direction, QStringLiteral("direction"), value);
}

void FlipCardModel::setSide(const QString& side) {
    setProperty(m_side, QStringLiteral("side"), Value(side), {.listen = false});
}

bool FlipCardModel::vertical() const {
    // Case doesn't matter, so "Vertical" counts too. An unset direction or any other text gives
    // false, and the view then turns the card about the vertical axis.
    return direction().value_or(QString()).toLower() == QLatin1String("vertical");
}

} // namespace vyn
