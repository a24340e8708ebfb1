/*
 * Holds the attributes of an animation element and connects it with the view that runs it.
 * deserialize fills the attributes through the setters, and the getters read them back with their
 * defaults. Commands given to execute, and the end of the model in dispose, reach the view through
 * runner(), which searches the model's listeners on each call instead of keeping a pointer. In the
 * other direction, onStart, onComplete and onDismiss run the element's event strings.
 */
#include "widgets/animation/animation_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/animation/animation_runner.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <algorithm>

namespace vyn {

namespace {

Value read(const pugi::xml_node& node, const char* name) {
    return Value(Xml::get(node, QLatin1StringView(name)));
}

} // namespace

AnimationModel::~AnimationModel() = default;

WidgetModel::Ptr AnimationModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(
        QString(),
        [&]() -> WidgetModel::Ptr {
            auto model = std::make_shared<AnimationModel>(parent, ElementFactory::elementId(element));
            model->deserialize(element);
            return model;
        },
        true);
}

void AnimationModel::deserialize(const XmlElement& element) {
    ViewableWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAutoplay(read(node, "autoplay"));
    setCurve(read(node, "curve"));
    setRepeat(read(node, "repeat"));
    setReverse(read(node, "reverse"));
    setDuration(read(node, "duration"));
    setLinked(read(node, "linked"));
    setOnstart(read(node, "onstart"));
    setOncomplete(read(node, "oncomplete"));
    setOndismiss(read(node, "ondismiss"));
    setRunonce(read(node, "runonce"));
}

// The strings are taken by value because a coroutine may outlive its caller's arguments. A model
// without a scope answers with an empty value before looking at the name, and names that are not
// commands of the animation go on to the base class.
QCoro::Task<Value> AnimationModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    // Trimmed and lower-cased, so " Start " works like "start"; "animate" is a second name for the
    // same command.
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("animate") || name == QLatin1String("start") || name == QLatin1String("stop") ||
        name == QLatin1String("reset")) {
        // With no view attached the command does nothing, yet is still answered with true as
        // handled.
        if (IAnimationRunner* view = runner()) {
            if (name == QLatin1String("stop"))
                view->stop();
            else if (name == QLatin1String("reset"))
                view->reset();
            else
                view->start();
        }
        co_return Value(true);
    }
    co_return co_await ViewableWidgetModel::execute(caller, function, arguments);
}

void AnimationModel::dispose() {
    // The view is told before the base class disposes of the model; on a model already disposed
    // this step is skipped.
    if (!isDisposed())
        if (IAnimationRunner* view = runner())
            view->endWithModel();
    ViewableWidgetModel::dispose();
}

// The first listener that is also a runner wins. The pointer is not owned and can be null, so
// callers test it and use it at once.
IAnimationRunner* AnimationModel::runner() const {
    for (IModelListener* listener : listeners())
        if (auto* view = dynamic_cast<IAnimationRunner*>(listener))
            return view;
    return nullptr;
}

bool AnimationModel::autoplay() const {
    return slotBool(m_autoplay).value_or(false);
}

std::optional<QString> AnimationModel::curve() const {
    return slotText(m_curve);
}

double AnimationModel::repeat() const {
    return slotReal(m_repeat).value_or(1);
}

std::optional<bool> AnimationModel::reverse() const {
    // Left optional, so that an unset attribute can be told from an explicit false.
    return slotBool(m_reverse);
}

int AnimationModel::duration() const {
    const std::optional<qint64> ms = slotInt(m_duration);
    // Clamped while still 64 bits wide, so the cast cannot overflow: -5 becomes 0 and 3000000000
    // becomes 2147483647.
    return ms ? int(std::clamp<qint64>(*ms, 0, std::numeric_limits<int>::max())) : kDefaultDuration;
}

std::optional<QString> AnimationModel::linked() const {
    return slotText(m_linked);
}

bool AnimationModel::runonce() const {
    return slotBool(m_runonce).value_or(false);
}

void AnimationModel::onStart() {
    runEvent(m_onstart);
}

void AnimationModel::onComplete() {
    runEvent(m_oncomplete);
}

void AnimationModel::onDismiss() {
    runEvent(m_ondismiss);
}

void AnimationModel::runEvent(const std::shared_ptr<StringObservable>& eventString) {
    // Nothing waits for the event string: the run goes on while it works.
    if (eventString)
        WidgetRuntime::instance().executeEvent(*this, eventString);
}

void AnimationModel::setAutoplay(const Value& value) {
    setProperty(m_autoplay, QStringLiteral("autoplay"), value);
}

void AnimationModel::setCurve(const Value& value) {
    setProperty(m_curve, QStringLiteral("curve"), value);
}

// Does not use setProperty, because the observable needs `endless` as its setter. The first call
// creates it, and later calls only set the new value.
void AnimationModel::setRepeat(const Value& value) {
    if (m_repeat) {
        m_repeat->set(value);
        return;
    }
    // Always made, so a binding can change it; the endless words read as the largest finite number.
    const auto endless = [](const Value& v) -> Value {
        if (v.isText()) {
            const QString word = v.toText().trimmed().toLower();
            if (word == QLatin1String("forever") || word == QLatin1String("loop") ||
                word == QLatin1String("infinite"))
                return Value(kForever);
        }
        return v;
    };
    // The first value is converted by hand, and later ones through the setter option. A missing
    // attribute starts at 1, " Loop " becomes kForever, and other values pass unchanged.
    m_repeat = DoubleObservable::create(attributeKey(QStringLiteral("repeat")),
                                        value.isNone() ? Value(1.0) : endless(value),
                                        observableOptions({.setter = endless}));
}

void AnimationModel::setReverse(const Value& value) {
    setProperty(m_reverse, QStringLiteral("reverse"), value);
}

void AnimationModel::setDuration(const Value& value) {
    setProperty(m_duration, QStringLiteral("duration"), value);
}

void AnimationModel::setLinked(const Value& value) {
    setProperty(m_linked, QStringLiteral("linked"), value, {.listen = false});
}

void AnimationModel::setOnstart(const Value& value) {
    // The three event strings are created with the lazy option, and runEvent hands over the
    // observable itself, not its text.
    setProperty(m_onstart, QStringLiteral("onstart"), value, {.lazy = true});
}

void AnimationModel::setOncomplete(const Value& value) {
    setProperty(m_oncomplete, QStringLiteral("oncomplete"), value, {.lazy = true});
}

void AnimationModel::setOndismiss(const Value& value) {
    setProperty(m_ondismiss, QStringLiteral("ondismiss"), value, {.lazy = true});
}

void AnimationModel::setRunonce(const Value& value) {
    setProperty(m_runonce, QStringLiteral("runonce"), value);
}

} // namespace vyn
