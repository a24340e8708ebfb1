/*
 * Holds the part of a run in which a transition moves, as two observable slots that are read back
 * as plain numbers. buildGuarded makes the model and then has it deserialize itself, which fills
 * the slots through the setters. The getters go through real on every call, and curved combines
 * them with the model's curve, so a slot changed in mid-run counts from the next call.
 */
#include "widgets/animation/animation_child/animation_child_model.h"

#include "helper/xml.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "widgets/animation/animation_helper.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>
#include <cmath>

namespace vyn {

AnimationChildModel::~AnimationChildModel() = default;

WidgetModel::Ptr
AnimationChildModel::buildGuarded(WidgetModel* parent, const XmlElement& element,
                                  const std::function<Ptr(WidgetModel*, const QString&)>& make) {
    return ElementFactory::guarded(
        QString(),
        [&]() -> Ptr {
            // The id is passed to the constructor, so the model already has it when deserialize
            // runs. That call is virtual, so a subclass reads its own attributes as well.
            Ptr model = make(parent, ElementFactory::elementId(element));
            model->deserialize(element);
            return model;
        },
        true);
}

void AnimationChildModel::deserialize(const XmlElement& element) {
    AnimationModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setBegin(Value(Xml::get(node, QStringLiteral("begin"))));
    setEnd(Value(Xml::get(node, QStringLiteral("end"))));
}

double AnimationChildModel::real(const std::shared_ptr<DoubleObservable>& slot, double fallback, bool clamp) {
    const std::optional<double> v = slotReal(slot);
    // NaN must be caught before the clamp, since std::clamp compares and would hand NaN back
    // unchanged.
    if (!v || std::isnan(*v))
        return fallback;
    // With clamp, -0.5 becomes 0 and 1.7 becomes 1; without it the number passes through as it is.
    return clamp ? std::clamp(*v, 0.0, 1.0) : *v;
}

double AnimationChildModel::begin() const {
    return real(m_begin, 0, true);
}

double AnimationChildModel::end() const {
    return real(m_end, 1, true);
}

double AnimationChildModel::curved(double progress) const {
    return AnimationHelper::transform(AnimationHelper::getCurve(curve()), begin(), end(), progress);
}

void AnimationChildModel::setBegin(const Value& value) {
    setProperty(m_begin, QStringLiteral("begin"), value);
}

void AnimationChildModel::setEnd(const Value& value) {
    setProperty(m_end, QStringLiteral("end"), value);
}

} // namespace vyn
