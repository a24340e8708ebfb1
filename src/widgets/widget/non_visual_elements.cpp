/*
 * Ties five model classes to the names under which the element factory looks them up. Each
 * registration hands over a lambda that the factory calls later, when a template element selects
 * that class; until this has run, such elements yield no model.
 */
#include "widgets/widget/non_visual_elements.h"

#include "widgets/timer/alarm_model.h"
#include "widgets/timer/timer_model.h"
#include "widgets/trigger/trigger_condition_model.h"
#include "widgets/trigger/trigger_model.h"
#include "widgets/variable/variable_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerNonVisualElements() {
    // The template argument supplies the exact type that parent conditions test, so it must be the
    // class the lambda builds.
    ElementFactory::registerClass<VariableModel>(
        QStringLiteral("VariableModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs& args) {
            // One class serves variables and constants: `constant` is true for "const" and
            // "constant" elements. The other builders here ignore their arguments.
            return VariableModel::fromXml(parent, element, args.constant);
        });
    ElementFactory::registerClass<TriggerModel>(
        QStringLiteral("TriggerModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return TriggerModel::fromXml(parent, element);
        });
    ElementFactory::registerClass<TriggerConditionModel>(
        QStringLiteral("TriggerConditionModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return TriggerConditionModel::fromXml(parent, element);
        });
    ElementFactory::registerClass<TimerModel>(
        QStringLiteral("TimerModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return TimerModel::fromXml(parent, element);
        });
    ElementFactory::registerClass<AlarmModel>(
        QStringLiteral("AlarmModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return AlarmModel::fromXml(parent, element);
        });
}

} // namespace vyn
