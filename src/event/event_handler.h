#pragma once

#include "data/value.h"
#include "eval/expressions.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class EventHandler;
class Observable;
class WidgetModel;

/// One function that event strings can call. Arguments arrive by position; a call with fewer than
/// `minArgs` or more than `maxArgs` (-1: any number) gives no value and the chain goes on. The answer
/// is what the chain tests: only the boolean false stops it. Throwing (for instance an `EvalError` for
/// an argument of the wrong kind) gives no value for the call.
struct EventFunction {
    int minArgs = 0;
    int maxArgs = -1;
    std::function<QCoro::Task<Value>(EventHandler& handler, ValueList arguments)> call;
};

/// The process-wide table from which every handler builds its own. The built-in functions are put in
/// on first use; a subsystem (or a test) can add a function or replace one under the same name.
class EventFunctions {
public:
    static void add(const QString& name, EventFunction function);
    static void remove(const QString& name);
    static std::optional<EventFunction> find(const QString& name);
    static QStringList names();
};

/// Replaces one function for its lifetime and puts the previous one (or none) back afterwards.
class ScopedEventFunction {
public:
    ScopedEventFunction(const QString& name, EventFunction function);
    ~ScopedEventFunction();
    ScopedEventFunction(const ScopedEventFunction&) = delete;
    ScopedEventFunction& operator=(const ScopedEventFunction&) = delete;

private:
    QString m_name;
    std::optional<EventFunction> m_previous;
};

/// An event function's answer that is still being worked out; `EventHandler::executeEvent` awaits it.
class PendingCall final : public Object {
public:
    explicit PendingCall(QCoro::Task<Value> task)
        : m_task(std::move(task)) {}
    QString toText() const override { return QStringLiteral("PendingCall"); }
    QCoro::Task<Value>& task() { return m_task; }

private:
    QCoro::Task<Value> m_task;
};

/// Runs the event strings of one model: prepares a string (the owner's id for "this.", a conditional
/// resolved, bound values named), splits it into single calls and runs them in order until one answers
/// false. Make a new handler for each run.
class EventHandler {
public:
    explicit EventHandler(WidgetModel* model);

    /// The model whose string runs; null when it is gone.
    WidgetModel* model() const;
    std::shared_ptr<WidgetModel> modelPtr() const { return m_model.lock(); }

    /// Prepares and runs the string held by `observable`. False when a call answered false (the rest
    /// did not run); true otherwise, also when there was nothing to run.
    QCoro::Task<bool> execute(std::shared_ptr<Observable> observable);

    /// The preparation: each bound value gets a generated name (`variables` is refilled with the
    /// names and values), a conditional is resolved to its chosen branch. None when the text does not
    /// parse; the empty text on any other failure.
    std::optional<QString> evaluate(QString text, ValueMap& variables);

    /// Splits a prepared string into single calls (an empty list for none).
    static QStringList getEvents(const std::optional<QString>& text);
    /// The source forms of the branches of a conditional (nested conditionals opened up).
    static QStringList getConditionals(const ExprPtr& expression);

    /// Evaluates one call with the function table; its answer (none when it failed).
    QCoro::Task<Value> executeEvent(QString text, ValueMap variables = {});
    /// When the argument at `index` of the call being evaluated is an expression the page's author
    /// wrote as a quoted text ('=floor({n} + 1)'), its result, the bound values in it taken as values;
    /// otherwise none. A value that came from a binding is data: what a user typed never runs as an
    /// expression when a function passes it on.
    std::optional<Value> authoredExpression(qsizetype index) const;

    /// Builds the function table once.
    void initialize();
    bool initialized() const { return m_initialized; }
    const ValueMap& functions() const { return m_functions; }

    /// Runs the event string held by `observable` for `model` with a new handler; what widgets and
    /// non-visual elements hand their event attributes to.
    static QCoro::Task<bool> run(WidgetModel& model, std::shared_ptr<Observable> observable);
    /// Makes `run` what `WidgetRuntime::instance().executeEvent` does unless the installed runtime
    /// does something else. Called once at start-up.
    static void install();

private:
    WidgetModel* m_raw = nullptr;
    std::weak_ptr<WidgetModel> m_model;
    bool m_shared = false;
    bool m_initialized = false;
    ValueMap m_functions;
    // Per argument of the call being evaluated: the quoted text the author wrote there, if any, and the
    // bound values the call's text names.
    std::vector<std::optional<QString>> m_authoredArguments;
    ValueMap m_callVariables;
};

} // namespace vyn
