/*
 * Keeps an alarm's attributes as observables and runs the event text that fits when the alarm is
 * raised or dismissed. The constructor binds the alarm's value to that of its parent, and
 * deserialize then fills the other slots from the XML attributes. Nothing here watches the error:
 * a caller reads it through errorObservable and reports the change to executeAlarmString.
 */
#include "widgets/timer/alarm_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

AlarmModel::AlarmModel(WidgetModel* parent, const QString& id)
    : WidgetModel(parent, id) {
    const QString parentId = parent ? parent->id() : QString();
    Observable::Options options;
    options.scope = scope();
    const QString key = id.isNull() ? QString() : Binding::toKey(id, QStringLiteral("value"));
    // The value is a binding text built from the parent's id: under a parent with the id email it
    // is {email.value}. An alarm without an id passes a null key, while the binding stays the
    // same.
    m_value = StringObservable::create(key, Value(QLatin1Char('{') + parentId + QStringLiteral(".value}")),
                                       options);
}

WidgetModel::Ptr AlarmModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(
        QStringLiteral("alarm.Model"),
        [&]() -> Ptr {
            auto model = std::make_shared<AlarmModel>(
                parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
            model->deserialize(element);
            return model;
        },
        true);
}

void AlarmModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setError(Xml::get(node, QStringLiteral("error")));
    setErrortext(Xml::get(node, QStringLiteral("errortext")));
    setOnalarm(Xml::get(node, QStringLiteral("onalarm")));
    setOndismissed(Xml::get(node, QStringLiteral("ondismissed")));
    // The template's attribute is called type, but the slot is filed under the name alarmtrigger,
    // so bindings have to use the latter.
    setAlarmtrigger(Xml::get(node, QStringLiteral("type")));
}

std::optional<QString> AlarmModel::errortext() const {
    // A slot that was never created reads as none.
    return m_errortext ? S::toStr(m_errortext->get()) : std::nullopt;
}

void AlarmModel::setErrortext(const std::optional<QString>& text) {
    setAttribute(m_errortext, QStringLiteral("errortext"), text);
}

void AlarmModel::setError(const std::optional<QString>& text) {
    setAttribute(m_error, QStringLiteral("error"), text);
}

void AlarmModel::setOnalarm(const std::optional<QString>& text) {
    setAttribute(m_onalarm, QStringLiteral("onalarm"), text);
}

void AlarmModel::setOndismissed(const std::optional<QString>& text) {
    setAttribute(m_ondismissed, QStringLiteral("ondismissed"), text);
}

void AlarmModel::setAlarmtrigger(const std::optional<QString>& text) {
    setAttribute(m_alarmtrigger, QStringLiteral("alarmtrigger"), text);
}

void AlarmModel::executeAlarmString(bool raised) {
    // The local pointer keeps the chosen observable alive for this call even if the member is
    // replaced meanwhile. An alarm without the matching attribute runs nothing.
    const std::shared_ptr<StringObservable> eventString = raised ? m_onalarm : m_ondismissed;
    if (eventString)
        WidgetRuntime::instance().executeEvent(*this, eventString);
}

} // namespace vyn
