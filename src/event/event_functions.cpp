// The functions that event strings call. Each runs for the handler's model: it acts at once, or it
// builds an event of its kind and broadcasts it to the model's nearest event manager.

#include "event/event.h"
#include "event/event_functions.h"
#include "event/event_handler.h"
#include "event/event_manager.h"
#include "event/event_types.h"

#include "event/event_services.h"
#include "eval/eval_error.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "platform/platform.h"
#include "platform/platform_services.h"
#include "token/jwt.h"
#include "widgets/framework/framework_model.h"
#include "widgets/trigger/trigger_model.h"
#include "widgets/widget/widget_model.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <pugixml.hpp>

#include <cmath>
#include <coroutine>
#include <optional>

namespace vyn {

namespace {

// Optional arguments are read by position through this function. An index past the end gives a
// default Value instead of reading outside the list, so a function sees an argument that was not
// written as none.
Value argument(const ValueList& arguments, qsizetype index) {
    return index < qsizetype(arguments.size()) ? arguments[size_t(index)] : Value();
}

// Keeps "no text" apart from "empty text". The function `continue` depends on this: a button
// caption without text falls back to a phrase, while an empty one is used as written.
std::optional<QString> textOf(const ValueList& arguments, qsizetype index) {
    return S::toStr(argument(arguments, index));
}

// The test for a missing text comes first because the second half dereferences the optional.
bool isNoneOrEmpty(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

/// Parameters named `names`, each the text of the argument at the same position.
Event::Parameters parametersOf(const ValueList& arguments, std::initializer_list<const char*> names) {
    // Each name is inserted even when its argument was not written. For instance, open('a.xml')
    // yields url = "a.xml" plus modal, transition, replace and replaceall present without a text.
    Event::Parameters parameters;
    qsizetype i = 0;
    for (const char* name : names)
        parameters.insert(QString::fromLatin1(name), textOf(arguments, i++));
    return parameters;
}

using Handler = EventHandler;
using Body = std::function<QCoro::Task<Value>(EventHandler&, ValueList)>;

// The two counts bound how many arguments a call may have, and the body is moved into the
// process-wide table. Adding a name a second time replaces the earlier function.
void add(const char* name, int minArgs, int maxArgs, Body body) {
    EventFunctions::add(QString::fromLatin1(name), EventFunction{minArgs, maxArgs, std::move(body)});
}

/// A function that broadcasts an event of `type` built from its arguments and answers `answer`.
void addBroadcaster(const char* name, EventTypes type, std::initializer_list<const char*> parameterNames,
                    bool withModel, Value answer = Value(true)) {
    // The names are copied because the array behind an initializer list ends with the call to
    // addBroadcaster, while the lambda stays in the table. The copied pointers remain valid as
    // long as the names are string literals.
    const std::vector<const char*> names(parameterNames);
    // The upper argument count follows from the names, so "reset" with id and enabled takes zero
    // to two arguments and "showtemplate" takes none.
    add(name, 0, int(names.size()),
        [type, names, withModel, answer](Handler& handler, ValueList arguments) -> QCoro::Task<Value> {
            // A broadcaster without names sends no parameters at all, which differs from sending
            // an empty map. With names, the map holds all of them, as in parametersOf.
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

// --- the functions that act at once ----------------------------------------------------------------

QCoro::Task<Value> setFunction(Handler& handler, ValueList arguments) {
    // With no id, no model or no scope there is nowhere to store, and the answer is still true.
    // EventHandler::execute stops a chain only on a boolean false, so the calls after this one go
    // on.
    const std::optional<QString> id = textOf(arguments, 0);
    if (isNoneOrEmpty(id))
        co_return Value(true);
    WidgetModel* model = handler.model();
    const std::shared_ptr<Scope> scope = model ? Scope::of(model) : nullptr;
    if (!scope)
        co_return Value(true);
    // Only an expression the author wrote is evaluated; a bound value is stored as it is.
    if (const std::optional<Value> result = handler.authoredExpression(1)) {
        // Index 1 is the value's place in the call. The result keeps the type the expression
        // produced, unlike the bound value below, which is stored as text.
        scope->setObservable(*id, *result, false);
        co_return Value(true);
    }
    // A bound 5 is handed to the scope as the text "5". A value that has no text is stored as an
    // empty Value, not as an empty text.
    const std::optional<QString> value = textOf(arguments, 1);
    scope->setObservable(*id, value ? Value(*value) : Value(), false);
    co_return Value(true);
}

QCoro::Task<Value> executeFunction(Handler& handler, ValueList arguments) {
    // An argument without text becomes an empty one here, so a missing id skips the lookup and
    // ends at the log line below.
    const QString id = textOf(arguments, 0).value_or(QString());
    const QString method = textOf(arguments, 1).value_or(QString());
    const Value list = argument(arguments, 2);
    WidgetModel* model = handler.model();
    const std::shared_ptr<Scope> scope = model ? Scope::of(model) : nullptr;
    // The scope is searched only when there is both an id and a scope. A null result passes
    // through the cast below as null and so shares the path for an element that was not found.
    IScopedModel* found = id.isEmpty() || !scope ? nullptr : Scope::findWidgetModel(id, scope);
    if (auto* element = dynamic_cast<WidgetModel*>(found)) {
        // The exception does not leave the chain: executeEvent catches it, logs it and turns the
        // answer into none, so the next call still runs.
        if (!list.isList())
            throw EvalError(QStringLiteral("execute: the arguments of ") + id + QLatin1Char('.') + method +
                            QStringLiteral(" must be a list"));
        // The element stays alive while its method runs, even when the method removes it.
        const std::shared_ptr<WidgetModel> keepAlive = element->weak_from_this().lock();
        // As for the function set: only an expression the author wrote is evaluated, never a bound value.
        if (method.trimmed().toLower() == QLatin1String("set") && !list.asList().empty())
            if (const std::optional<Value> result = handler.authoredExpression(0)) {
                // The list is copied before its first entry is replaced, because the Value that
                // holds the original may share it with others.
                auto written = std::make_shared<ValueList>(list.asList());
                written->front() = *result;
                co_return co_await element->execute(id, method, Value(std::move(written)));
            }
        co_return co_await element->execute(id, method, list);
    }
    // Reached only when no widget model was found under the id, so an element called STASH takes
    // precedence. The id must match exactly, while the method may be written in either case:
    // STASH.Clear() works and stash.clear() does not.
    if (id == QLatin1String("STASH") && method.toLower() == QLatin1String("clear"))
        co_return co_await EventFunctionSupport::clearStash();
    // An unknown id is only logged. The answer stays true, so a chain does not break because one
    // element is absent.
    Log::debug(QStringLiteral("Widget Model ") + id + QStringLiteral(" not found"),
               QStringLiteral("_handleEventExecute"));
    co_return Value(true);
}

QCoro::Task<Value> waitFunction(Handler&, ValueList arguments) {
    // A wait without a duration is no wait, and it is not logged as a failure.
    const Value duration = argument(arguments, 0);
    if (arguments.empty() || duration.isNone())
        co_return Value(true);
    // An empty result means the value had no text at all. A text that is no number comes back as 0
    // and passes without an error.
    const std::optional<qint64> ms = EventFunctionSupport::waitMillis(duration);
    if (!ms) {
        Log::error(QStringLiteral("wait(") + S::toStr(duration).value_or(QString()) +
                   QStringLiteral(") event failed"));
        co_return Value(true);
    }
    // A duration of 0 does not suspend, so the next call follows directly. During a real wait the
    // page may close; EventHandler::execute checks for that before it runs the next call.
    if (*ms > 0)
        co_await ClockDelay{*ms};
    co_return Value(true);
}

QCoro::Task<Value> triggerFunction(Handler& handler, ValueList arguments) {
    // The id is kept in two forms: `wanted` is a plain text for the search, while `id` goes into
    // the broadcast unchanged, so an id that was not given stays without a text there.
    const std::optional<QString> id = textOf(arguments, 0);
    const QString wanted = id.value_or(QString());
    WidgetModel* model = handler.model();
    if (model) {
        // Ancestors are searched before descendants, so a trigger above the model wins over one
        // below it with the same id. Only when both searches fail is the call broadcast for others
        // to pick up.
        auto* trigger = model->findAncestorOfExactType<TriggerModel>(wanted, true);
        if (!trigger)
            trigger = model->findDescendantOfExactType<TriggerModel>(wanted);
        if (trigger) {
            // Running the trigger may remove it from the page; this reference holds it until its
            // task has finished.
            const std::shared_ptr<WidgetModel> keepAlive = trigger->weak_from_this().lock();
            // The trigger's own answer is passed on, so a false one also stops the chain that
            // called it.
            co_return Value(co_await trigger->trigger());
        }
    }
    EventFunctionSupport::broadcast(handler, EventTypes::trigger,
                                    Event::Parameters{{QStringLiteral("id"), id}}, false);
    co_return Value(true);
}

QCoro::Task<Value> openFunction(Handler& handler, ValueList arguments) {
    // Without a url no event is sent, and the chain goes on as if the page had been opened.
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
    // Only these two names are filled from the arguments. replace('b.xml', 'fade') therefore
    // becomes an open event with url = "b.xml", transition = "fade" and replace = "true", and
    // modal and replaceall are absent from the map rather than present without a text.
    Event::Parameters parameters = parametersOf(arguments, {"url", "transition"});
    parameters.insert(QStringLiteral("replace"), QStringLiteral("true"));
    EventFunctionSupport::broadcast(handler, EventTypes::open, std::move(parameters), true);
    co_return Value(true);
}

QCoro::Task<Value> closeFunction(Handler& handler, ValueList arguments) {
    // The single argument is sent under both names, and whoever handles the event decides which
    // one applies. A plain close() sends both without a text.
    const std::optional<QString> target = textOf(arguments, 0);
    EventFunctionSupport::broadcast(
        handler, EventTypes::close,
        Event::Parameters{{QStringLiteral("until"), target}, {QStringLiteral("window"), target}}, false);
    co_return Value(true);
}

QCoro::Task<Value> openJsTemplateFunction(Handler& handler, ValueList arguments) {
    // The event is sent only for a text that is not empty, with the model as its sender.
    const std::optional<QString> templ8 = textOf(arguments, 0);
    if (isNoneOrEmpty(templ8))
        co_return Value(true);
    EventFunctionSupport::broadcast(handler, EventTypes::openjstemplate,
                                    Event::Parameters{{QStringLiteral("templ8"), templ8}}, true);
    co_return Value(true);
}

// --- dialogs ---------------------------------------------------------------------------------------

/// The dialog type whose name is exactly the argument's text; the empty text (no type) otherwise.
QString dialogType(const ValueList& arguments) {
    // The comparison is case sensitive: "error" is kept, while "Error" and a missing argument both
    // give the empty text.
    static const QStringList types = {QStringLiteral("error"),   QStringLiteral("success"),
                                      QStringLiteral("info"),    QStringLiteral("modal"),
                                      QStringLiteral("warning"), QStringLiteral("none")};
    const std::optional<QString> text = textOf(arguments, 0);
    return text && types.contains(*text) ? *text : QString();
}

/// The page that shows the model's dialogs: the model itself when it is a page, else its page.
std::shared_ptr<FrameworkModel> pageOf(WidgetModel* model) {
    // A handler whose model is gone has no page. Callers must expect a null result.
    if (!model)
        return nullptr;
    // The model is tried first because a page may itself run an event string; only then is its
    // framework() asked.
    auto* page = dynamic_cast<FrameworkModel*>(model);
    if (!page)
        page = dynamic_cast<FrameworkModel*>(model->framework());
    // Shared ownership is returned because callers wait on the page's dialog, and the page must
    // outlive that wait. The page has to be owned by a shared_ptr already, since shared_from_this
    // throws otherwise.
    return page ? std::static_pointer_cast<FrameworkModel>(page->shared_from_this()) : nullptr;
}

QCoro::Task<Value> alertFunction(Handler& handler, ValueList arguments) {
    // The dialog type is the first argument but the second parameter of show. The chain waits here
    // until show has finished, and its result is dropped, so closing an alert never stops the
    // chain.
    if (const std::shared_ptr<FrameworkModel> page = pageOf(handler.model()))
        co_await page->show(textOf(arguments, 1), dialogType(arguments), textOf(arguments, 2));
    co_return Value(true);
}

QCoro::Task<Value> continueFunction(Handler& handler, ValueList arguments) {
    // Held in a local so that the page lives until the user has answered.
    const std::shared_ptr<FrameworkModel> page = pageOf(handler.model());
    if (!page)
        co_return Value(true);
    // The order of the buttons gives the index its meaning: 0 is the "no" button and 1 the "yes"
    // button. Swapping them would turn the answer below around, where 0 and -1 give false, and 1
    // or no index gives true.
    const Value buttons = Value::list({Value(textOf(arguments, 3).value_or(Phrases::instance().no())),
                                       Value(textOf(arguments, 4).value_or(Phrases::instance().yes()))});
    const std::optional<int> index =
        co_await page->show(textOf(arguments, 1), dialogType(arguments), textOf(arguments, 2), buttons);
    // No, and the close button, stop the chain; no dialog at all lets it go on.
    co_return Value(!(index && (*index == 0 || *index == -1)));
}

// --- templates, clipboard, files, sound ------------------------------------------------------------

QCoro::Task<Value> buildFunction(Handler& handler, ValueList arguments) {
    // The template is not converted from other types: a number or a missing argument is refused
    // here, before anything is parsed or stored.
    const Value templ = argument(arguments, 0);
    if (!templ.isText())
        throw EvalError(QStringLiteral("build: the template must be a text"));
    // The document is shared because it is handed to the template store and has to exist after
    // this call returns.
    auto document = std::make_shared<pugi::xml_document>();
    // The bytes need a variable of their own, since load_buffer reads through a pointer into them.
    // The extra flags keep text made only of blanks, comments and processing instructions, which
    // pugixml drops by default.
    const QByteArray utf8 = templ.toText().toUtf8();
    if (!document->load_buffer(utf8.constData(), size_t(utf8.size()),
                               pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                   pugi::parse_pi))
        throw EvalError(QStringLiteral("build: the template is not XML"));
    // A fresh id gives every build its own name, so a second build does not take the place of the
    // first.
    const QString name = S::newId() + QLatin1String(".xml");
    // The template is stored before the open event goes out, because that event refers to it by
    // name only.
    EventServices::instance().templateToMemory(name, std::move(document));
    // The arguments are arranged as `open` expects them: build(xml, 'true', 'fade') opens the new
    // name as url, with modal = "true" and transition = "fade".
    ValueList open;
    open.push_back(Value(name));
    open.push_back(argument(arguments, 1));
    open.push_back(argument(arguments, 2));
    co_return co_await openFunction(handler, std::move(open));
}

QCoro::Task<Value> copyFunction(Handler&, ValueList arguments) {
    // An empty or missing text leaves the clipboard as it was.
    const std::optional<QString> text = textOf(arguments, 0);
    if (!isNoneOrEmpty(text)) {
        try {
            // The message comes second on purpose: when setText throws, it is skipped and the user
            // is not told of a copy that did not happen. The failure is logged, and the chain goes
            // on.
            PlatformServices::clipboard().setText(*text);
            EventServices::instance().toast(QLatin1Char('"') + *text + QStringLiteral("\" ") +
                                                Phrases::instance().copiedToClipboard(),
                                            std::nullopt);
        } catch (const std::exception& e) {
            Log::debug(QString::fromUtf8(e.what()), QStringLiteral("copy"));
        }
    }
    co_return Value(true);
}

QCoro::Task<Value> toastFunction(Handler&, ValueList arguments) {
    // Two seconds apply only when no second argument is written. One that is written but unusable
    // gives no duration instead: toast('a') passes 2, toast('a', '2.6') passes 3 and toast('a',
    // 'abc') passes none.
    std::optional<int> seconds = 2;
    if (arguments.size() > 1) {
        const std::optional<double> number = S::toDouble(argument(arguments, 1));
        // The limit of 1e9 keeps the rounded number inside the range of an int.
        seconds = number && std::isfinite(*number) && std::abs(*number) < 1e9
                      ? std::optional<int>(int(std::lround(*number)))
                      : std::nullopt;
    }
    EventServices::instance().toast(textOf(arguments, 0).value_or(QString()), seconds);
    co_return Value(true);
}

QCoro::Task<Value> saveAsFunction(Handler&, ValueList arguments) {
    // Like the template of `build`, the text must already be a text; other values are refused, not
    // converted.
    const Value text = argument(arguments, 0);
    if (!text.isText())
        throw EvalError(QStringLiteral("saveas: the text must be a text"));
    // A failed save is logged and does not stop the chain. The refusal above lies outside this
    // block, so it is reported as an error of the call itself.
    try {
        // The default name covers only a name without text; an empty one is passed to the platform
        // as written.
        const std::optional<QString> name = textOf(arguments, 1);
        // The platform tells the user where the file went.
        Platform::fileSaveAs(text.toText().toUtf8(), name.value_or(QStringLiteral("file.text")));
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error in saveAs(). Error is ") + QString::fromUtf8(e.what()));
    }
    co_return Value(true);
}

/// Plays `source` and stops the player after `seconds` (when above 0), whatever plays by then.
QCoro::Task<> playSound(QUrl source, qint64 seconds) {
    // This task is not awaited by soundFunction and goes on after that has returned, so it holds
    // its own copy of the source.
    const bool started = co_await PlatformServices::soundPlayer().play(source);
    if (!started) {
        Log::exception(QStringLiteral("The sound cannot be played"),
                       (source.isLocalFile() ? QStringLiteral("playLocal(") : QStringLiteral("playRemote(")) +
                           source.toString() + QLatin1Char(')'));
        co_return;
    }
    // With 0 or a negative number no stop is planned, and the player is left to itself.
    if (seconds <= 0)
        co_return;
    // The delay is counted in milliseconds, so 3 seconds become 3000.
    co_await ClockDelay{seconds * 1000};
    PlatformServices::soundPlayer().stop();
}

QCoro::Task<Value> soundFunction(Handler&, ValueList arguments) {
    Log::debug(QStringLiteral("Framework onSound()"));
    // On a device that is not mobile nothing is played, and the arguments are not even read.
    if (!PlatformServices::deviceInfo().isMobile()) {
        Log::debug(QStringLiteral("[DESKTOP] Framework onSound()"));
        Log::debug(QStringLiteral("TBD: sound support for desktops"));
        co_return Value(true);
    }
    try {
        // A missing or unreadable length becomes 0, which playSound takes as "do not stop".
        const qint64 seconds = S::toInt(argument(arguments, 2)).value_or(0);
        const std::optional<QString> file = textOf(arguments, 0);
        const std::optional<QString> url = textOf(arguments, 1);
        // The file comes before the url, and the beep is played when both are empty.
        // sound('a.mp3', 'x') plays /assets/audio/a.mp3 and ignores the url.
        QUrl source;
        if (!isNoneOrEmpty(file))
            source = QUrl::fromLocalFile(QStringLiteral("/assets/audio/") + *file);
        else if (isNoneOrEmpty(url))
            source = QUrl::fromLocalFile(QStringLiteral("/assets/audio/beep.mp3"));
        else
            source = QUrl(*url);
        // Not awaited: the chain goes on while the sound plays.
        playSound(source, seconds);
    } catch (const std::exception& e) {
        Log::debug(QStringLiteral("Framework onSound()"));
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("sound"));
    }
    co_return Value(true);
}

// --- the top page ----------------------------------------------------------------------------------

Body topPageCall(QString call) {
    // The text is captured by value because the returned function stays in the table long after
    // this call.
    return [call](Handler&, ValueList) -> QCoro::Task<Value> {
        // The page is looked up at each call, not when the function is registered, so it is the
        // top page of that moment. Without one the answer is false, which stops the chain.
        FrameworkModel* page = EventServices::instance().topPage();
        if (!page)
            co_return Value(false);
        // Not awaited: the page runs the call on its own.
        page->executeEvent(call);
        co_return Value(true);
    };
}

// --- signing in and out ----------------------------------------------------------------------------

/// Whether `value` reads as the boolean false.
bool readsFalse(const Value& value) {
    // Three outcomes are reduced to two: a value that cannot be read as a boolean, a missing one
    // included, is not false. That makes a refresh the default, so logoff() refreshes and
    // logoff(false) does not.
    return S::toBool(value) == std::optional<bool>(false);
}

void requireFlag(const ValueList& arguments, qsizetype index) {
    // A flag may be left out, but one that is written has to be a real boolean; the text "true" is
    // refused. The index counts from 0 and the message from 1, so index 3 is reported as argument
    // 4.
    const Value flag = argument(arguments, index);
    if (!flag.isNone() && !flag.isBool())
        throw EvalError(QStringLiteral("signInWithJwt: argument %1 must be a boolean").arg(index + 1));
}

/// Signs the current application's user in with `token` (a "bearer" prefix removed); false after
/// signing the user out when the token does not decode, and false without a refresh when the user
/// refuses it (expired, sent by another origin).
QCoro::Task<Value> signInWith(Handler& handler, QString token, Value refresh) {
    // The word is found in any case, and the blank after it goes with the trim below: "Bearer abc"
    // becomes " abc" and then "abc".
    const qsizetype bearer = token.indexOf(QLatin1String("bearer"), 0, Qt::CaseInsensitive);
    if (bearer >= 0)
        token.remove(bearer, 6);
    const Jwt jwt = Jwt::decode(token.trimmed());
    IEventServices& services = EventServices::instance();
    // Signing in or out suspends this function. The reference keeps the model alive across that
    // wait, because the broadcast afterwards asks the handler for it.
    const std::shared_ptr<WidgetModel> keepAlive = handler.modelPtr();
    // A token that does not decode also ends the current session, and the false answer stops the
    // chain.
    if (!jwt.valid()) {
        if (services.hasApplication())
            co_await services.logoff();
        co_return Value(false);
    }
    // Without an application there is no logon to wait for; the refresh is still sent and the
    // answer is true.
    if (services.hasApplication() && !co_await services.logon(jwt))
        co_return Value(false);
    if (!readsFalse(refresh))
        EventFunctionSupport::broadcast(handler, EventTypes::refresh, std::nullopt, true);
    co_return Value(true);
}

QCoro::Task<Value> signInWithJwtFunction(Handler& handler, ValueList arguments) {
    // A missing token is refused here as well, since none is not a text.
    const Value token = argument(arguments, 0);
    if (!token.isText())
        throw EvalError(QStringLiteral("signInWithJwt: the token must be a text"));
    // The flags are checked before signInWith starts, so a wrong one leaves the user's session
    // untouched.
    for (qsizetype i = 1; i < 4; ++i)
        requireFlag(arguments, i);
    co_return co_await signInWith(handler, token.toText(), argument(arguments, 3));
}

QCoro::Task<Value> logoffFunction(Handler& handler, ValueList arguments) {
    IEventServices& services = EventServices::instance();
    const std::shared_ptr<WidgetModel> keepAlive = handler.modelPtr();
    // This is the answer when there is no application, and also when logoff gives none of its own.
    bool answer = true;
    if (services.hasApplication())
        answer = (co_await services.logoff()).value_or(true);
    // The refresh follows only a sign-out that went through. A false answer skips it and stops the
    // chain.
    if (answer && !readsFalse(argument(arguments, 0)))
        EventFunctionSupport::broadcast(handler, EventTypes::refresh, std::nullopt, true);
    co_return Value(answer);
}

QCoro::Task<Value> signInWithFirebaseFunction(Handler&, ValueList arguments) {
    // Without a first argument nothing is logged. The answer is false in both cases, so calls that
    // rely on a signed-in user do not run.
    if (isNoneOrEmpty(textOf(arguments, 0)))
        co_return Value(false);
    // The hosted provider's sign-in needs its own client library, which this desktop build lacks.
    Log::error(QStringLiteral("Sign-in through the hosted identity provider is not available on this desktop "
                              "build"),
               QStringLiteral("signInWithFirebase"));
    co_return Value(false);
}

// --- the stash -------------------------------------------------------------------------------------

QCoro::Task<Value> stashFunction(Handler& handler, ValueList arguments) {
    // Keys are not converted: a number as key raises an error instead of being stored under its
    // text.
    const Value key = argument(arguments, 0);
    if (!key.isText())
        throw EvalError(QStringLiteral("stash: the key must be a text"));
    IEventServices& services = EventServices::instance();
    // With no application there is no stash to write to, and the chain goes on.
    if (!services.hasApplication())
        co_return Value(true);
    const std::shared_ptr<WidgetModel> keepAlive = handler.modelPtr();
    // The stash keeps values, not code: an expression the author wrote is stored as its result, and a
    // bound value (what a user typed) as it is.
    const Value value = handler.authoredExpression(1).value_or(argument(arguments, 1));
    // The value has to be settled before this first wait. executeEvent clears the written
    // arguments once the evaluation returns, so authoredExpression would find nothing after it.
    const Value answer = co_await services.stashValue(key.toText(), value);
    // None counts as success. Any other answer is passed on, so a false from the stash stops the
    // chain.
    co_return answer.isNone() ? Value(true) : answer;
}

} // namespace

// --- shared by the functions -----------------------------------------------------------------------

void EventFunctionSupport::broadcast(EventHandler& handler, EventTypes type,
                                     std::optional<Event::Parameters> parameters, bool withModel) {
    WidgetModel* model = handler.model();
    // The manager is looked up from the model at the time of the broadcast. When there is none,
    // the event is dropped without a log entry, and the calling function still gives its own
    // answer.
    IEventManager* manager = EventManager::of(model);
    if (!manager)
        return;
    // The parameters are moved into the event, which all listeners share. Without `withModel` its
    // sender is null.
    manager->broadcastEvent(
        std::make_shared<Event>(type, std::move(parameters), withModel ? model : nullptr));
}

std::optional<qint64> EventFunctionSupport::waitMillis(const Value& duration) {
    const std::optional<QString> raw = S::toStr(duration);
    if (!raw)
        return std::nullopt;
    // Case and outer blanks do not matter: " 500 MS " becomes "500 ms", and the blank left before
    // the unit is trimmed when the number is read.
    const QString text = raw->trimmed().toLower();
    QString number;
    double factor = 1000;
    // This test must come before the fallback to seconds. Otherwise "500ms" would be cut at its
    // "s", leaving "500m", which is no number, and the wait would be 0.
    if (text.endsWith(QLatin1String("ms"))) {
        number = text.left(text.indexOf(QLatin1String("ms")));
        factor = 1;
    } else if (text.endsWith(QLatin1Char('m'))) {
        number = text.left(text.indexOf(QLatin1Char('m')));
        // "1.5m" becomes 1.5 * 60000 = 90000 milliseconds.
        factor = 60000;
    } else if (text.endsWith(QLatin1Char('h'))) {
        number = text.left(text.indexOf(QLatin1Char('h')));
        factor = 3600000;
    } else {
        // Everything from the first "s" on is cut, so "3", "3s" and "3 sec" all give 3000. A unit
        // spelled out otherwise is not understood: "2 minutes" leaves "2 minute", which is no
        // number and gives 0.
        const qsizetype s = text.indexOf(QLatin1Char('s'));
        number = s < 0 ? text : text.left(s);
    }
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Rounding happens after the unit is applied, so "0.6ms" waits 1 millisecond and "0.4ms" does
    // not wait.
    const double ms = std::round(value * factor);
    if (ms <= 0)
        return 0;
    // Beyond what any clock can arm: as long as it can.
    return ms >= 9.0e15 ? qint64(9'000'000'000'000'000) : qint64(ms);
}

QCoro::Task<Value> EventFunctionSupport::clearStash() {
    IEventServices& services = EventServices::instance();
    if (!services.hasApplication())
        co_return Value(true);
    // As in stashFunction, none is read as success, so only a definite false stops the chain.
    const Value answer = co_await services.clearStash();
    co_return answer.isNone() ? Value(true) : answer;
}

void registerBuiltInEventFunctions() {
    // Functions that broadcast.
    add("open", 0, 5, openFunction);
    // Two names lead to one function, here as for close and back, and for continue and cont. A
    // change to the function affects both.
    add("replaceroute", 0, 2, replaceRouteFunction);
    add("replace", 0, 2, replaceRouteFunction);
    add("close", 0, 1, closeFunction);
    add("back", 0, 1, closeFunction);
    // This refresh carries an empty parameter map and no sender, while the one sent after signing
    // in or out carries no map and names the model.
    add("refresh", 0, 0, [](Handler& handler, ValueList) -> QCoro::Task<Value> {
        EventFunctionSupport::broadcast(handler, EventTypes::refresh, Event::Parameters{}, false);
        co_return Value(true);
    });
    addBroadcaster("reset", EventTypes::reset, {"id", "enabled"}, false);
    addBroadcaster("animate", EventTypes::animate, {"id", "enabled"}, false);
    addBroadcaster("scroll", EventTypes::scroll, {"direction", "pixels"}, false);
    addBroadcaster("scrollto", EventTypes::scrollto, {"id"}, false);
    // The enumerator ends in an underscore because `export` is a C++ keyword; the name used in
    // event strings does not.
    addBroadcaster("export", EventTypes::export_, {"format", "israw"}, false);
    addBroadcaster("focusnode", EventTypes::focusnode, {"key"}, false);
    addBroadcaster("keypress", EventTypes::keypress, {"key"}, false);
    addBroadcaster("theme", EventTypes::theme, {"brightness", "color"}, false);
    addBroadcaster("showtemplate", EventTypes::showtemplate, {}, false);
    add("openjstemplate", 0, 1, openJsTemplateFunction);

    // Functions that act at once.
    add("alert", 0, 3, alertFunction);
    add("continue", 0, 5, continueFunction);
    add("cont", 0, 5, continueFunction);
    add("build", 0, 3, buildFunction);
    add("copy", 0, 1, copyFunction);
    add("set", 0, 3, setFunction);
    // Here and for stash the lower count equals the upper one, while the other functions accept
    // fewer arguments and deal with missing ones themselves.
    add("execute", 3, 3, executeFunction);
    add("stash", 2, 2, stashFunction);
    add("toast", 0, 2, toastFunction);
    add("wait", 0, 1, waitFunction);
    add("saveas", 0, 2, saveAsFunction);
    add("sound", 0, 3, soundFunction);
    add("trigger", 0, 1, triggerFunction);
    // The function ignores its handler's model: the text is run by whichever page is on top.
    add("showdebug", 0, 0, topPageCall(QStringLiteral("DEBUG.open()")));
    add("showlog", 0, 0, topPageCall(QStringLiteral("SYSTEM.LOG.export('html',false)")));
    // Names are matched exactly as registered, capitals included. The lower count is 0, so a call
    // without a token reaches the function and fails there with its own message.
    add("signInWithJwt", 0, 4, signInWithJwtFunction);
    add("logoff", 0, 1, logoffFunction);
    add("signInWithFirebase", 0, 2, signInWithFirebaseFunction);

    // Every other kind only broadcasts an event of its kind, with the model and no parameters; these
    // give no value, so the chain goes on.
    for (EventTypes type : EventKinds::all()) {
        const QString name = EventKinds::name(type);
        // Adding a name again replaces its function, so without this test the loop would overwrite
        // functions registered above with a version that takes no arguments. This is why the loop
        // has to come last.
        if (EventFunctions::find(name))
            continue;
        EventFunctions::add(
            name, EventFunction{0, 0, [type](Handler& handler, ValueList) -> QCoro::Task<Value> {
                                    EventFunctionSupport::broadcast(handler, type, std::nullopt, true);
                                    co_return Value();
                                }});
    }
}

} // namespace vyn
