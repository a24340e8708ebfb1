#pragma once

#include "helper/clock.h"
#include "widgets/widget/widget_model.h"

namespace vyn {

class BooleanObservable;
class IntegerObservable;

/// The timer element: runs its `action` again and again, `frequency` milliseconds after the end of the
/// previous run, while it is enabled. Armed as soon as it is built; runs on the injected clock.
class TimerModel final : public WidgetModel {
public:
    TimerModel(WidgetModel* parent, const QString& id);
    ~TimerModel() override;

    /// Builds, deserialises and starts a timer; a failure is logged under "timer.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// True unless set otherwise.
    bool enabled() const;
    void setEnabled(const std::optional<QString>& text);
    /// The interval in milliseconds; 0 (never runs) unless set.
    qint64 frequency() const;
    /// Milliseconds, or seconds with the suffix "s"; anything that is not a literal number is ignored.
    void setFrequency(const std::optional<QString>& text);
    void setAction(const std::optional<QString>& text);

    bool started() const { return m_started; }
    /// True while a run is armed.
    bool pending() const { return m_timer && m_timer->isActive(); }

    /// Arms the next run unless one is pending, the frequency is not positive or the timer is disabled.
    void start();
    /// Cancels the pending run.
    void stop();
    /// One run: the action, then `start` for the next one.
    QCoro::Task<bool> onTimer();

private:
    void onTimerChange();
    Listener timerListener();

    std::unique_ptr<TimerHandle> m_timer;
    bool m_started = false;
    std::shared_ptr<BooleanObservable> m_enabled;
    std::shared_ptr<IntegerObservable> m_frequency;
    std::shared_ptr<StringObservable> m_action;
};

} // namespace vyn
