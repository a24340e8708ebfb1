#include "event/event_handler.h"

#include "event/event_manager.h"
#include "eval/eval.h"
#include "eval/eval_error.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/observable.h"
#include "widgets/framework/framework_model.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_runtime.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vyn {

void registerBuiltInEventFunctions(); // event_functions.cpp

namespace {

// Replaces each ")" followed by `second` where the rest of the text holds only complete quoted runs:
// single quotes pair up, a backslash escapes the next character other than a line feed (inside quotes
// and out), and text without quotes may end it. A pass from the end records, for every position,
// whether the text from there reads that way outside a quoted run and inside one; a pass from the start
// then replaces. Both are linear, so a long chain of calls costs no more per call than a short one.
QString replaceCallEndsOutsideQuotes(const QString& text, QChar second, const QString& replacement) {
    const qsizetype n = text.size();
    if (n < 2)
        return text;
    constexpr unsigned char completeOutside = 1;
    constexpr unsigned char completeInside = 2;
    std::vector<unsigned char> from(size_t(n) + 1, 0);
    from[size_t(n)] = completeOutside;
    bool quoteAhead = false;
    for (qsizetype p = n - 1; p >= 0; --p) {
        const QChar c = text.at(p);
        unsigned char next = from[size_t(p + 1)];
        if (c == QLatin1Char('\\')) {
            const bool escapes = p + 1 < n && text.at(p + 1) != QLatin1Char('\n');
            next = escapes ? from[size_t(p + 2)] : 0;
        } else if (c == QLatin1Char('\'')) {
            // A quote opens a run when met outside one and closes it when met inside.
            quoteAhead = true;
            next = ((next & completeInside) ? completeOutside : 0) |
                   ((next & completeOutside) ? completeInside : 0);
        }
        from[size_t(p)] = next | (quoteAhead ? 0 : completeOutside);
    }
    QString result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) == QLatin1Char(')') && i + 1 < n && text.at(i + 1) == second &&
            (from[size_t(i + 2)] & completeOutside)) {
            result += replacement;
            ++i;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// The blanks after each ")+" go, in one pass (the chain may come with long runs of them).
QString dropBlanksAfterCallJoins(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text.at(i);
        if (text.at(i) == QLatin1Char('+') && i > 0 && text.at(i - 1) == QLatin1Char(')')) {
            while (i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' '))
                ++i;
        }
    }
    return result;
}

// "this." and its capitalised form as a whole word.
const QRegularExpression& thisDot() {
    static const QRegularExpression re(QStringLiteral("\\b[tT]his\\.\\b"));
    return re;
}

/// Whether the test of a conditional evaluates with the bound values and the engine's own functions.
bool testEvaluates(const ExprPtr& test, const ValueMap& named) {
    ValueMap context = named;
    for (const auto& [name, function] : Eval::functions())
        context.insert(name, function);
    try {
        Eval::evaluator().eval(Eval::replaceInLiterals(test, named), EvalContext(&context));
        return true;
    } catch (...) {
        return false;
    }
}

QString placeholder(int counter) {
    return QStringLiteral("___V") + QString::number(counter);
}

struct Registry {
    bool builtIns = false;
    QHash<QString, EventFunction> functions;
    QStringList order;
};

Registry& registry() {
    static Registry r;
    return r;
}

void ensureBuiltIns() {
    // Everything runs on the UI thread; the flag is set first so that the built-ins can add themselves.
    Registry& r = registry();
    if (r.builtIns)
        return;
    r.builtIns = true;
    registerBuiltInEventFunctions();
}

} // namespace

// --- the process-wide table ------------------------------------------------------------------------

void EventFunctions::add(const QString& name, EventFunction function) {
    ensureBuiltIns();
    Registry& r = registry();
    if (!r.functions.contains(name))
        r.order.append(name);
    r.functions.insert(name, std::move(function));
}

void EventFunctions::remove(const QString& name) {
    ensureBuiltIns();
    Registry& r = registry();
    r.functions.remove(name);
    r.order.removeAll(name);
}

std::optional<EventFunction> EventFunctions::find(const QString& name) {
    ensureBuiltIns();
    const Registry& r = registry();
    const auto it = r.functions.constFind(name);
    if (it == r.functions.constEnd())
        return std::nullopt;
    return *it;
}

QStringList EventFunctions::names() {
    ensureBuiltIns();
    return registry().order;
}

ScopedEventFunction::ScopedEventFunction(const QString& name, EventFunction function)
    : m_name(name)
    , m_previous(EventFunctions::find(name)) {
    EventFunctions::add(name, std::move(function));
}

ScopedEventFunction::~ScopedEventFunction() {
    if (m_previous)
        EventFunctions::add(m_name, std::move(*m_previous));
    else
        EventFunctions::remove(m_name);
}

// --- the handler -------------------------------------------------------------------------------------

EventHandler::EventHandler(WidgetModel* model)
    : m_raw(model) {
    if (model) {
        m_model = model->weak_from_this();
        m_shared = !m_model.expired();
    }
}

WidgetModel* EventHandler::model() const {
    if (m_shared)
        return m_model.lock().get();
    return m_raw;
}

QCoro::Task<bool> EventHandler::execute(std::shared_ptr<Observable> observable) {
    if (!observable)
        co_return true;
    // The model stays alive for the run, even when one of its calls closes its page.
    const std::shared_ptr<WidgetModel> keepAlive = m_model.lock();

    QString text = observable->signature();
    if (text.isEmpty() || (observable->isEval() && !observable->lazyEvaluation()))
        text = S::toStr(observable->get()).value_or(QString());
    if (S::isNullOrEmpty(Value(text)))
        co_return true;
    // Markup often spreads a chain over lines; the blanks around the whole string mean nothing.
    text = text.trimmed();

    if (WidgetModel* owner = model(); owner && text.contains(thisDot()))
        text.replace(thisDot(), owner->id() + QLatin1Char('.'));

    ValueMap variables = observable->getVariables();
    const std::optional<QString> prepared = evaluate(text, variables);
    const QStringList calls = getEvents(prepared);
    for (const QString& call : calls) {
        // A page closed while an earlier call waited (wait, a dialog) took the model's surroundings with
        // it: the rest of the chain has no page to act in.
        if (keepAlive && keepAlive->isDisposed())
            co_return true;
        const Value answer = co_await executeEvent(call, variables);
        if (answer.isBool() && !answer.toBool())
            co_return false;
    }
    co_return true;
}

std::optional<QString> EventHandler::evaluate(QString text, ValueMap& variables) {
    try {
        // The chain reads as one expression joined by "+".
        text = replaceCallEndsOutsideQuotes(text, QLatin1Char(';'), QStringLiteral(")+"));
        text = dropBlanksAfterCallJoins(text);
        text.replace(QLatin1String("+?"), QLatin1String("?"));
        text.replace(QLatin1String("+:"), QLatin1String(":"));
        if (text.endsWith(QLatin1Char('+')))
            text.chop(1);

        int counter = 0;
        ValueMap named;
        for (const auto& [binding, value] : variables) {
            const QString name = placeholder(++counter);
            Value v = S::toNum(value);
            if (v.isNone()) {
                const std::optional<bool> b = S::toBool(value);
                v = b ? Value(*b) : value;
            }
            named.insert(name, v);
            if (!binding.isEmpty())
                text.replace(binding, name);
        }
        variables = named;

        const ExprPtr expression = Expression::tryParse(text);
        if (!expression) {
            Log::debug(QStringLiteral("Unable to pre-parse conditionals ") + text);
            return std::nullopt;
        }

        if (expression->kind() == Expression::Kind::Conditional) {
            QStringList conditionals = getConditionals(expression);
            std::stable_sort(conditionals.begin(), conditionals.end(),
                             [](const QString& a, const QString& b) { return a.size() > b.size(); });
            const auto& conditional = static_cast<const ConditionalExpression&>(*expression);
            const ExprPtr& test = conditional.test();
            // The engine reads a test that cannot be evaluated as false and would choose the second
            // branch; here such a string runs nothing (a call written before the conditional ends up
            // in its test, and running the other branch alone would be a surprise).
            if (!testEvaluates(test, named))
                throw std::runtime_error("the test of the conditional cannot be evaluated");
            text =
                (test->kind() == Expression::Kind::Conditional ? test->toTokenString() : test->toString()) +
                QLatin1String(" ? ") + conditional.consequent()->toString() + QLatin1String(" : ") +
                conditional.alternate()->toString();
            ValueMap branches = named;
            for (const QString& branch : std::as_const(conditionals)) {
                const QString name = placeholder(++counter);
                branches.insert(name, Value(branch));
                text.replace(branch, name);
            }
            const Value chosen = Eval::evaluate(text, branches);
            if (!chosen.isText())
                throw std::runtime_error("the conditional did not choose a branch");
            text = chosen.toText();
        }

        text = replaceCallEndsOutsideQuotes(text, QLatin1Char('+'), QStringLiteral(");"));
        return text;
    } catch (const std::exception& e) {
        Log::exception(QStringLiteral("Unable to prepare the event string ") + text + QStringLiteral(": ") +
                           QString::fromLocal8Bit(e.what()),
                       QStringLiteral("EventHandler.evaluate"));
    } catch (...) {
        Log::exception(QStringLiteral("Unable to prepare the event string ") + text,
                       QStringLiteral("EventHandler.evaluate"));
    }
    return QString();
}

QStringList EventHandler::getEvents(const std::optional<QString>& text) {
    if (!text)
        return {};
    const QString marked = replaceCallEndsOutsideQuotes(*text, QLatin1Char(';'), QStringLiteral(")!~^"));
    return marked.split(QStringLiteral("!~^"));
}

QStringList EventHandler::getConditionals(const ExprPtr& expression) {
    if (!expression)
        return {};
    switch (expression->kind()) {
    case Expression::Kind::Conditional: {
        const auto& c = static_cast<const ConditionalExpression&>(*expression);
        return getConditionals(c.consequent()) + getConditionals(c.alternate());
    }
    case Expression::Kind::Call:
    case Expression::Kind::Binary:
        return {expression->toString()};
    default:
        return {};
    }
}

namespace {

/// Per argument of `text` when it is one call: the quoted text written there, if any (bound values still
/// named by their placeholders).
std::vector<std::optional<QString>> authoredArguments(const QString& text) {
    std::vector<std::optional<QString>> out;
    const ExprPtr expression = Expression::tryParse(text);
    if (!expression || expression->kind() != Expression::Kind::Call)
        return out;
    for (const ExprPtr& argument : static_cast<const CallExpression&>(*expression).arguments()) {
        std::optional<QString> written;
        if (argument && argument->kind() == Expression::Kind::Literal) {
            const auto& literal = static_cast<const Literal&>(*argument);
            if (literal.type() == Literal::Type::Scalar && literal.value().isText())
                written = literal.value().toText();
        }
        out.push_back(written);
    }
    return out;
}

} // namespace

std::optional<Value> EventHandler::authoredExpression(qsizetype index) const {
    if (index < 0 || size_t(index) >= m_authoredArguments.size() || !m_authoredArguments[size_t(index)])
        return std::nullopt;
    const QString& written = *m_authoredArguments[size_t(index)];
    if (!Observable::isEvalSignature(written))
        return std::nullopt;
    // The bound values are the expression's variables, never spliced into its text.
    return Observable::doEvaluation(Observable::getEvalSignature(written), &m_callVariables);
}

QCoro::Task<Value> EventHandler::executeEvent(QString text, ValueMap variables) {
    initialize();
    // Each call is one expression; blanks around it (a chain written over lines) mean nothing.
    text = text.trimmed();
    // Read by the function while its arguments are at hand (before its first wait).
    m_authoredArguments = authoredArguments(text);
    m_callVariables = variables;
    Value answer = Eval::evaluate(text, variables, m_functions);
    m_authoredArguments.clear();
    m_callVariables = ValueMap();
    if (const auto pending = answer.object<PendingCall>()) {
        try {
            answer = co_await pending->task();
        } catch (const EvalError& e) {
            Log::debug(QStringLiteral("eval(") + text + QStringLiteral(") failed. Error is ") + e.message());
            answer = Value();
        } catch (const std::exception& e) {
            Log::debug(QStringLiteral("eval(") + text + QStringLiteral(") failed. Error is ") +
                       QString::fromLocal8Bit(e.what()));
            answer = Value();
        } catch (...) {
            Log::debug(QStringLiteral("eval(") + text + QStringLiteral(") failed. Error is unknown"));
            answer = Value();
        }
    }
    co_return answer;
}

void EventHandler::initialize() {
    if (m_initialized)
        return;
    m_initialized = true;
    ensureBuiltIns();
    const Registry& r = registry();
    for (const QString& name : r.order) {
        const EventFunction function = r.functions.value(name);
        auto callable = std::make_shared<Function>();
        callable->name = name;
        callable->minArgs = function.minArgs;
        callable->maxArgs = function.maxArgs;
        // The handler outlives the call: `executeEvent` awaits the answer before the handler goes.
        callable->call = [this, call = function.call](const ValueList& arguments) -> Value {
            return Value(std::make_shared<PendingCall>(call(*this, arguments)));
        };
        m_functions.insert(name, Value(FunctionPtr(std::move(callable))));
    }
}

namespace {

/// Event strings that run inside one another (a variable's onchange writing a variable, a trigger's call
/// running a trigger) nest on the stack; a loop of them is stopped at this depth instead of overflowing it.
constexpr int kMaxNestedRuns = 100;
int g_nestedRuns = 0;

QCoro::Task<bool> runWithHandler(WidgetModel& model, std::shared_ptr<Observable> observable) {
    EventHandler handler(&model);
    co_return co_await handler.execute(std::move(observable));
}

QCoro::Task<bool> refusedRun() {
    co_return false;
}

} // namespace

QCoro::Task<bool> EventHandler::run(WidgetModel& model, std::shared_ptr<Observable> observable) {
    if (g_nestedRuns >= kMaxNestedRuns) {
        Log::error(
            QStringLiteral("Event strings run inside one another more than %1 deep: %2 of %3 stops here")
                .arg(kMaxNestedRuns)
                .arg(observable ? observable->key() : QString(), model.id()));
        return refusedRun();
    }
    // A task starts at once: until it first waits, its run is on the stack inside the ones counted.
    ++g_nestedRuns;
    QCoro::Task<bool> task = runWithHandler(model, std::move(observable));
    --g_nestedRuns;
    return task;
}

void EventHandler::install() {
    WidgetRuntime::setEventRunner(&EventHandler::run);
    FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
        return std::make_unique<OwnedEventManager>(page);
    });
}

} // namespace vyn
