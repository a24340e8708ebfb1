/*
 * Builds a condition from the `when` and `call` attributes of its element and keeps both as string
 * observables. TriggerModel::trigger() reads the two when it runs: it evaluates `when` first and
 * then hands the `call` observable itself to the runtime.
 */
#include "widgets/trigger/trigger_condition_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"

namespace vyn {

TriggerConditionModel::TriggerConditionModel(WidgetModel* parent, const std::optional<QString>& call,
                                             const std::optional<QString>& when)
    : WidgetModel(parent) {
    setWhen(when);
    setCall(call);
}

WidgetModel::Ptr TriggerConditionModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    const pugi::xml_node node = element.node();
    const std::optional<QString> when = Xml::get(node, QStringLiteral("when"));
    const std::optional<QString> call = Xml::get(node, QStringLiteral("call"));
    // Either attribute may be absent: the condition is built all the same, and trigger() passes
    // over it.
    return std::make_shared<TriggerConditionModel>(parent, call, when);
}

void TriggerConditionModel::setWhen(const std::optional<QString>& text) {
    AttributeSpec spec;
    // Listening is off here and in setCall(): both are read at the moment the trigger runs.
    spec.listen = false;
    setAttribute(m_when, QStringLiteral("when"), text, spec);
}

void TriggerConditionModel::setCall(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.listen = false;
    setAttribute(m_call, QStringLiteral("call"), text, spec);
}

} // namespace vyn
