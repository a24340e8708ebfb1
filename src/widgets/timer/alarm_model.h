#pragma once

#include "widgets/widget/widget_model.h"

namespace vyn {

class BooleanObservable;

/// The alarm element of a form field: it follows its parent's value, and its `error` raises and
/// dismisses an alarm on the field, which then runs `onalarm` or `ondismissed`.
class AlarmModel final : public WidgetModel {
public:
    /// `id` is the id the element gives (null when it gives none): it keys the value observable.
    AlarmModel(WidgetModel* parent, const QString& id);

    /// Builds and deserialises an alarm; a failure is logged at debug level and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;

    std::optional<QString> errortext() const;
    void setErrortext(const std::optional<QString>& text);
    void setError(const std::optional<QString>& text);
    void setOnalarm(const std::optional<QString>& text);
    void setOndismissed(const std::optional<QString>& text);
    void setAlarmtrigger(const std::optional<QString>& text);

    const std::shared_ptr<StringObservable>& valueObservable() const { return m_value; }
    const std::shared_ptr<BooleanObservable>& errorObservable() const { return m_error; }
    const std::shared_ptr<StringObservable>& alarmtriggerObservable() const { return m_alarmtrigger; }

    /// Runs `onalarm` when `raised`, else `ondismissed`, without waiting for it.
    void executeAlarmString(bool raised);

private:
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_errortext;
    std::shared_ptr<BooleanObservable> m_error;
    std::shared_ptr<StringObservable> m_onalarm;
    std::shared_ptr<StringObservable> m_ondismissed;
    std::shared_ptr<StringObservable> m_alarmtrigger;
};

} // namespace vyn
