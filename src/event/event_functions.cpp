// The functions that event strings call. Each runs for the handler's model: it acts at once, or it
// builds an event of its kind and broadcasts it to the model's nearest event manager.

#include "event/event.h"
#include "event/event_functions.h"
#include "event/event_handler.h"
#include "event/event_manager.h"
#include "event/event_types.h"

#include "eval/eval_error.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/scope.h"
#include "widgets/trigger/trigger_model.h"
#include "widgets/widget/widget_model.h"

#include <QHash>

#include <cmath>
#include <coroutine>
#include <optional>

namespace vyn {

namespace {

Value argument(const ValueList& arguments, qsizetype index) {
    return index < qsizetype(arguments.size()) ? arguments[size_t(index)] : Value();
}

std::optional<QString> textOf(const ValueList& arguments, qsizetype index) {
    return S::toStr(argument(arguments, index));
}

bool isNoneOrEmpty(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

/// Parameters named `names`, each the text of the argument at the same position.
Event::Parameters parametersOf(const ValueList& arguments, std::initializer_list<const char*> names) {
    Event::Parameters parameters;
    qsizetype i = 0;
    for (const char* name : names)
        parameters.insert(QString::fromLatin1(name), textOf(arguments, i++));
    return parameters;
}

using Handler = EventHandler;
using Body = std::function<QCoro::Task<Value>(EventHandler&, ValueList)>;

void add(const char* name, int minArgs, int maxArgs, Body body) {
    EventFunctions::add(QString::fromLatin1(name), EventFunction{minArgs, maxArgs, std::move(body)});
}

/// A function that broadcasts an event of `type` built from its arguments and answers `answer`.
void addBroadcaster(const char* name, EventTypes type, std::initializer_list<const char*> parameterNames,
                    bool withModel, Value answer = Value(true)) {
    const std::vector<const char*> names(parameterNames);
    add(name, 0, int(names.size()),
        [type, names, withModel, answer](Handler& handler, ValueList arguments) -> QCoro::Task<Value> {
            std::optional<Event::Parameters> parameters;
            if (!names.empty()) {
                parameters.emplace();
                for (size_t i = 0; i < names.size(); ++i)
                    parameters->insert(QString::fromLatin1(names[i]), textOf(arguments, qsizetype(i)));
            }
            EventFunctionSupport::broadcast(handler, type, std::move(parameters), withModel);
            co_return answer;
        });
}

// --- waiting on the clock --------------------------------------------------------------------------

/// Suspends the awaiting coroutine for `ms` milliseconds of the installed clock.
struct ClockDelay {
    qint64 ms = 0;
    std::unique_ptr<TimerHandle> timer;

    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> handle) {
        timer = Clock::instance().singleShot(ms, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

// --- the functions that act at once ----------------------------------------------------------------

QCoro::Task<Value> setFunction(Handler& handler, ValueList arguments) {
    const std::optional<QString> id = textOf(arguments, 0);
    if (isNoneOrEmpty(id))
        co_return Value(true);
    WidgetModel* model = handler.model();
    const std::shared_ptr<Scope> scope = model ? Scope::of(model) : nullptr;
    if (!scope)
        co_return Value(true);
    const std::optional<QString> value = textOf(arguments, 1);
    scope->setObservable(*id, value ? Value(*value) : Value());
    co_return Value(true);
}

QCoro::Task<Value> executeFunction(Handler& handler, ValueList arguments) {
    const QString id = textOf(arguments, 0).value_or(QString());
    const QString method = textOf(arguments, 1).value_or(QString());
    const Value list = argument(arguments, 2);
    WidgetModel* model = handler.model();
    const std::shared_ptr<Scope> scope = model ? Scope::of(model) : nullptr;
    IScopedModel* found = id.isEmpty() || !scope ? nullptr : Scope::findWidgetModel(id, scope);
    if (auto* element = dynamic_cast<WidgetModel*>(found)) {
        if (!list.isList())
            throw EvalError(QStringLiteral("execute: the arguments of ") + id + QLatin1Char('.') + method +
                            QStringLiteral(" must be a list"));
        // The element stays alive while its method runs, even when the method removes it.
        const std::shared_ptr<WidgetModel> keepAlive = element->weak_from_this().lock();
        co_return co_await element->execute(id, method, list);
    }
    if (id == QLatin1String("STASH") && method.toLower() == QLatin1String("clear"))
        co_return co_await EventFunctionSupport::clearStash();
    Log::debug(QStringLiteral("Widget Model ") + id + QStringLiteral(" not found"),
               QStringLiteral("_handleEventExecute"));
    co_return Value(true);
}

QCoro::Task<Value> waitFunction(Handler&, ValueList arguments) {
    const Value duration = argument(arguments, 0);
    if (arguments.empty() || duration.isNone())
        co_return Value(true);
    const std::optional<qint64> ms = EventFunctionSupport::waitMillis(duration);
    if (!ms) {
        Log::error(QStringLiteral("wait(") + S::toStr(duration).value_or(QString()) +
                   QStringLiteral(") event failed"));
        co_return Value(true);
    }
    if (*ms > 0)
        co_await ClockDelay{*ms, nullptr};
    co_return Value(true);
}

QCoro::Task<Value> triggerFunction(Handler& handler, ValueList arguments) {
    const std::optional<QString> id = textOf(arguments, 0);
    const QString wanted = id.value_or(QString());
    WidgetModel* model = handler.model();
    if (model) {
        auto* trigger = model->findAncestorOfExactType<TriggerModel>(wanted, true);
        if (!trigger)
            trigger = model->findDescendantOfExactType<TriggerModel>(wanted);
        if (trigger) {
            const std::shared_ptr<WidgetModel> keepAlive = trigger->weak_from_this().lock();
            co_return Value(co_await trigger->trigger());
        }
    }
    EventFunctionSupport::broadcast(handler, EventTypes::trigger,
                                    Event::Parameters{{QStringLiteral("id"), id}}, false);
    co_return Value(true);
}

QCoro::Task<Value> openFunction(Handler& handler, ValueList arguments) {
    if (isNoneOrEmpty(textOf(arguments, 0)))
        co_return Value(true);
    EventFunctionSupport::broadcast(
        handler, EventTypes::open,
        parametersOf(arguments, {"url", "modal", "transition", "replace", "replaceall"}), true);
    co_return Value(true);
}

QCoro::Task<Value> replaceRouteFunction(Handler& handler, ValueList arguments) {
    if (isNoneOrEmpty(textOf(arguments, 0)))
        co_return Value(true);
    Event::Parameters parameters = parametersOf(arguments, {"url", "transition"});
    parameters.insert(QStringLiteral("replace"), QStringLiteral("true"));
    EventFunctionSupport::broadcast(handler, EventTypes::open, std::move(parameters), true);
    co_return Value(true);
}

QCoro::Task<Value> closeFunction(Handler& handler, ValueList arguments) {
    const std::optional<QString> target = textOf(arguments, 0);
    EventFunctionSupport::broadcast(
        handler, EventTypes::close,
        Event::Parameters{{QStringLiteral("until"), target}, {QStringLiteral("window"), target}}, false);
    co_return Value(true);
}

QCoro::Task<Value> openJsTemplateFunction(Handler& handler, ValueList arguments) {
    const std::optional<QString> templ8 = textOf(arguments, 0);
    if (isNoneOrEmpty(templ8))
        co_return Value(true);
    EventFunctionSupport::broadcast(handler, EventTypes::openjstemplate,
                                    Event::Parameters{{QStringLiteral("templ8"), templ8}}, true);
    co_return Value(true);
}

} // namespace

// --- shared by the functions -----------------------------------------------------------------------

void EventFunctionSupport::broadcast(EventHandler& handler, EventTypes type,
                                     std::optional<Event::Parameters> parameters, bool withModel) {
    WidgetModel* model = handler.model();
    IEventManager* manager = EventManager::of(model);
    if (!manager)
        return;
    manager->broadcastEvent(
        std::make_shared<Event>(type, std::move(parameters), withModel ? model : nullptr));
}

std::optional<qint64> EventFunctionSupport::waitMillis(const Value& duration) {
    const std::optional<QString> raw = S::toStr(duration);
    if (!raw)
        return std::nullopt;
    const QString text = raw->trimmed().toLower();
    QString number;
    double factor = 1000;
    if (text.endsWith(QLatin1String("ms"))) {
        number = text.left(text.indexOf(QLatin1String("ms")));
        factor = 1;
    } else if (text.endsWith(QLatin1Char('m'))) {
        number = text.left(text.indexOf(QLatin1Char('m')));
        factor = 60000;
    } else if (text.endsWith(QLatin1Char('h'))) {
        number = text.left(text.indexOf(QLatin1Char('h')));
        factor = 3600000;
    } else {
        const qsizetype s = text.indexOf(QLatin1Char('s'));
        number = s < 0 ? text : text.left(s);
    }
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const double ms = std::round(value * factor);
    if (ms <= 0)
        return 0;
    // Beyond what any clock can arm: as long as it can.
    return ms >= 9.0e15 ? qint64(9'000'000'000'000'000) : qint64(ms);
}

QCoro::Task<Value> EventFunctionSupport::clearStash() {
    // The current application's stash is cleared through the application model once it is there.
    co_return Value(true);
}

void registerBuiltInEventFunctions() {
    // Functions that broadcast.
    add("open", 0, 5, openFunction);
    add("replaceroute", 0, 2, replaceRouteFunction);
    add("replace", 0, 2, replaceRouteFunction);
    add("close", 0, 1, closeFunction);
    add("back", 0, 1, closeFunction);
    add("refresh", 0, 0, [](Handler& handler, ValueList) -> QCoro::Task<Value> {
        EventFunctionSupport::broadcast(handler, EventTypes::refresh, Event::Parameters{}, false);
        co_return Value(true);
    });
    addBroadcaster("reset", EventTypes::reset, {"id", "enabled"}, false);
    addBroadcaster("animate", EventTypes::animate, {"id", "enabled"}, false);
    addBroadcaster("scroll", EventTypes::scroll, {"direction", "pixels"}, false);
    addBroadcaster("scrollto", EventTypes::scrollto, {"id"}, false);
    addBroadcaster("export", EventTypes::export_, {"format", "israw"}, false);
    addBroadcaster("focusnode", EventTypes::focusnode, {"key"}, false);
    addBroadcaster("keypress", EventTypes::keypress, {"key"}, false);
    addBroadcaster("theme", EventTypes::theme, {"brightness", "color"}, false);
    addBroadcaster("showtemplate", EventTypes::showtemplate, {}, false);
    add("openjstemplate", 0, 1, openJsTemplateFunction);

    // Functions that act at once.
    add("set", 0, 3, setFunction);
    add("execute", 3, 3, executeFunction);
    add("wait", 0, 1, waitFunction);
    add("trigger", 0, 1, triggerFunction);

    // Every other kind only broadcasts an event of its kind, with the model and no parameters; these
    // give no value, so the chain goes on.
    for (EventTypes type : EventKinds::all()) {
        const QString name = EventKinds::name(type);
        if (EventFunctions::find(name))
            continue;
        static const QStringList acting = {QStringLiteral("alert"),
                                           QStringLiteral("build"),
                                           QStringLiteral("cont"),
                                           QStringLiteral("copy"),
                                           QStringLiteral("signInWithJwt"),
                                           QStringLiteral("logoff"),
                                           QStringLiteral("signInWithFirebase"),
                                           QStringLiteral("saveas"),
                                           QStringLiteral("showdebug"),
                                           QStringLiteral("showlog"),
                                           QStringLiteral("sound"),
                                           QStringLiteral("stash"),
                                           QStringLiteral("toast")};
        if (acting.contains(name))
            continue;
        EventFunctions::add(
            name, EventFunction{0, 0, [type](Handler& handler, ValueList) -> QCoro::Task<Value> {
                                    EventFunctionSupport::broadcast(handler, type, std::nullopt, true);
                                    co_return Value();
                                }});
    }
}

} // namespace vyn
