/*
 * Repeats an action by arming one single-shot timer at a time. start arms it, the shot calls
 * onTimer, and onTimer awaits the action before it calls start again, so the interval counts from
 * the end of a run. Changes to enabled or frequency go through onTimerChange, which begins the
 * countdown afresh once start has been called. Disposal cancels the pending shot and bars any new
 * one.
 */
#include "widgets/timer/timer_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <cmath>

namespace vyn {

namespace {
// Only the address matters: it is the tag handed over with the timer's listener.
const char kTimerTag = 0;
}

TimerModel::TimerModel(WidgetModel* parent, const QString& id)
    : WidgetModel(parent, id) {}

TimerModel::~TimerModel() = default;

WidgetModel::Ptr TimerModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("timer.Model"), [&]() -> Ptr {
        auto model = std::make_shared<TimerModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        // Starting comes last, so the attributes set by deserialize do not arm the timer one by
        // one. The model must already be held by a shared_ptr, because start takes a weak pointer
        // to it.
        model->start();
        return model;
    });
}

void TimerModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAction(Xml::get(node, QStringLiteral("action")));
    setEnabled(Xml::get(node, QStringLiteral("enabled")));
    setFrequency(Xml::get(node, QStringLiteral("frequency")));
}

void TimerModel::dispose() {
    stop();
    WidgetModel::dispose();
}

Listener TimerModel::timerListener() {
    return modelListener([this](Observable&) { onTimerChange(); }, &kTimerTag);
}

bool TimerModel::enabled() const {
    // Both a missing attribute and a value that is not a boolean count as enabled.
    if (!m_enabled)
        return true;
    const Value v = m_enabled->get();
    return v.isBool() ? v.toBool() : true;
}

void TimerModel::setEnabled(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.listener = timerListener();
    setAttribute(m_enabled, QStringLiteral("enabled"), text, spec);
}

qint64 TimerModel::frequency() const {
    if (!m_frequency)
        return 0;
    const Value v = m_frequency->get();
    return v.isInt() ? v.toInt() : 0;
}

void TimerModel::setFrequency(const std::optional<QString>& text) {
    // Absent or unusable text leaves the former frequency in place, here and at the returns below.
    if (!text)
        return;
    QString number = text->trimmed().toLower();
    bool seconds = false;
    if (number.endsWith(QLatin1Char('s'))) {
        seconds = true;
        // For 1.5s this leaves 1.5; a lone s leaves nothing and is ignored.
        number.chop(1);
        if (number.isEmpty())
            return;
    }
    if (!S::isNumber(Value(number)))
        return;
    // Seconds become milliseconds before rounding, so 1.5s is 1500 ms and 0.4s is 400 ms.
    std::optional<qint64> ms;
    if (seconds) {
        if (const std::optional<double> s = S::toDouble(Value(number)); s && std::isfinite(*s * 1000))
            ms = std::llround(*s * 1000);
    } else {
        ms = S::toInt(Value(number));
    }
    // Zero passes this check and is stored, and start then refuses to arm the timer.
    if (!ms || *ms < 0)
        return;
    // The observable is created once, with the listener attached, and later calls only change its
    // value.
    if (m_frequency) {
        m_frequency->set(Value(*ms));
        return;
    }
    AttributeSpec spec;
    spec.listener = timerListener();
    m_frequency = IntegerObservable::create(attributeKey(QStringLiteral("frequency")), Value(*ms),
                                            observableOptions(spec));
}

void TimerModel::setAction(const std::optional<QString>& text) {
    AttributeSpec spec;
    // No timer listener is given here, so a new action does not restart the countdown; onTimer
    // reads the action when the shot fires.
    spec.lazy = true;
    spec.listen = false;
    setAttribute(m_action, QStringLiteral("action"), text, spec);
}

void TimerModel::start() {
    // Set before the checks, so a timer that cannot be armed yet is armed by a later change of
    // frequency or enabled.
    m_started = true;
    // A disposed timer is never armed again, whatever a late change or run asks.
    if (isDisposed())
        return;
    if (frequency() <= 0 || !enabled() || pending())
        return;
    // The weak pointer keeps a pending shot from holding the model alive.
    const std::weak_ptr<WidgetModel> weak = weak_from_this();
    m_timer = Clock::instance().singleShot(frequency(), [weak] {
        const Ptr self = weak.lock();
        if (!self || self->isDisposed())
            return;
        auto* timer = static_cast<TimerModel*>(self.get());
        // The fired handle outlives this call: the run arms a new one in its place.
        const std::unique_ptr<TimerHandle> fired = std::move(timer->m_timer);
        timer->onTimer();
    });
}

void TimerModel::stop() {
    // m_started stays as it is, so a later change of enabled or frequency can arm the timer again.
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

QCoro::Task<bool> TimerModel::onTimer() {
    // Holds the model across the co_await, since the code after it still uses the members.
    const Ptr self = weak_from_this().lock();
    bool answer = true;
    // An empty action is skipped with the answer true, and the timer is still armed again.
    if (m_action && !S::isNullOrEmpty(m_action->get())) {
        answer = co_await WidgetRuntime::instance().executeEvent(*this, m_action);
        // Disposed while the action ran: the timer stays down and the model is left alone.
        if (isDisposed())
            co_return answer;
    }
    // If a change armed the timer while the action ran, start finds that shot pending and adds no
    // second one.
    start();
    co_return answer;
}

void TimerModel::onTimerChange() {
    if (!m_started)
        return;
    // start declines while a shot is pending, so stop must come first. A change from 5000 to 1000
    // made 3000 ms into the wait gives a run 1000 ms after the change.
    stop();
    start();
}

} // namespace vyn
