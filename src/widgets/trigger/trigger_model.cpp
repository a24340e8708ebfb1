/*
 * Runs a list of guarded event strings one after another. deserialize() picks the conditions out
 * of the children and keeps them in m_conditions; execute() answers the function name "trigger" by
 * awaiting trigger(), which walks that list. A call may change or dispose the trigger, so the walk
 * checks its state again after each await.
 */
#include "widgets/trigger/trigger_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/trigger/trigger_condition_model.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

TriggerModel::TriggerModel(WidgetModel* parent, const QString& id, const std::optional<QString>& type)
    : WidgetModel(parent, id)
    , m_type(type) {}

WidgetModel::Ptr TriggerModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    const pugi::xml_node node = element.node();
    std::optional<QString> id = Xml::get(node, QStringLiteral("id"));
    if (S::isNullOrEmpty(Value(id))) {
        Log::warning(QStringLiteral("<TRIGGER> missing required id"));
        // The warning does not stop the build: the trigger goes on under a generated id.
        id = S::newId();
    }
    auto model = std::make_shared<TriggerModel>(parent, *id, Xml::get(node, QStringLiteral("type")));
    model->deserialize(element);
    return model;
}

void TriggerModel::deserialize(const XmlElement& element) {
    // The base must run first, since the loop below picks the conditions from children().
    WidgetModel::deserialize(element);
    m_conditions.clear();
    for (const Ptr& child : children())
        if (isExactly<TriggerConditionModel>(child.get()))
            m_conditions.push_back(std::static_pointer_cast<TriggerConditionModel>(child));
}

QCoro::Task<bool> TriggerModel::trigger() {
    // A strong reference held in the coroutine keeps the trigger alive while a call is awaited,
    // even if its owner lets go of it.
    const Ptr self = weak_from_this().lock();
    // The list is read afresh at every step: a call may change the trigger.
    for (size_t i = 0; i < m_conditions.size(); ++i) {
        // Copies of the shared pointers, not references: the call may rebuild m_conditions while
        // it is still running.
        const std::shared_ptr<TriggerConditionModel> condition = m_conditions[i];
        const std::shared_ptr<StringObservable> when = condition->when();
        const std::shared_ptr<StringObservable> call = condition->call();
        if (!when || !call)
            continue;
        const Value whenValue = when->get();
        if (whenValue.isNone() || call->get().isNone())
            continue;
        if (S::toBool(whenValue) != true)
            continue;
        co_await WidgetRuntime::instance().executeEvent(*this, call);
        // The call may have disposed the trigger (a page closed, the trigger removed): stop there.
        if (isDisposed())
            co_return true;
        // Reached after a call has run, so with "single" a condition skipped above does not use up
        // the one run.
        if (m_type && *m_type == QLatin1String("single"))
            break;
    }
    co_return true;
}

QCoro::Task<Value> TriggerModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const Ptr self = weak_from_this().lock();
    // Trimmed and lowered for the comparison, so " Trigger " matches too; the base gets the name
    // as it came.
    if (function.trimmed().toLower() == QLatin1String("trigger"))
        co_return Value(co_await trigger());
    co_return co_await WidgetModel::execute(caller, function, arguments);
}

} // namespace vyn
