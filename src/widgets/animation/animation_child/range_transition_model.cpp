/*
 * Reads the ends and the optional alignment of a numeric transition from XML and turns animation
 * progress into a value between those ends. The Range given to the constructor decides how the
 * ends are read. No interpolated value is kept: valueAt() reads both ends anew on each call.
 */
#include "widgets/animation/animation_child/range_transition_model.h"

#include "helper/xml.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/animation/animation_helper.h"

#include <algorithm>

namespace vyn {

RangeTransitionModel::RangeTransitionModel(WidgetModel* parent, const QString& id, Range range)
    : AnimationChildModel(parent, id)
    , m_range(range) {}

RangeTransitionModel::~RangeTransitionModel() = default;

void RangeTransitionModel::deserialize(const XmlElement& element) {
    AnimationChildModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setFrom(Value(Xml::get(node, QStringLiteral("from"))));
    setTo(Value(Xml::get(node, QStringLiteral("to"))));
    // With hasAlign false the attribute is ignored even when the XML has one.
    if (m_range.hasAlign)
        setAlign(Value(Xml::get(node, QStringLiteral("align"))));
}

double RangeTransitionModel::from() const {
    const double v = real(m_from, m_range.from, m_range.clamp);
    // Only the start is floored: with clamp off, -0.5 reads 0 here but stays -0.5 in to().
    return m_range.fromAtLeastZero ? std::max(0.0, v) : v;
}

double RangeTransitionModel::to() const {
    return real(m_to, m_range.to, m_range.clamp);
}

std::optional<QString> RangeTransitionModel::align() const {
    return slotText(m_align);
}

double RangeTransitionModel::valueAt(double progress) const {
    // The curve bends the progress, not the result: ends 1 and 3 at a curved share of 0.25 give
    // 1.5.
    return AnimationHelper::lerp(from(), to(), curved(progress));
}

void RangeTransitionModel::setFrom(const Value& value) {
    setProperty(m_from, QStringLiteral("from"), value);
}

void RangeTransitionModel::setTo(const Value& value) {
    setProperty(m_to, QStringLiteral("to"), value);
}

void RangeTransitionModel::setAlign(const Value& value) {
    setProperty(m_align, QStringLiteral("align"), value);
}

} // namespace vyn
