/*
 * Provides the model tree, recording functions and log sink that tests of event strings run
 * against. A test calls record() to register a function, then run(), which wraps the string in an
 * observable of the chosen model's scope, passes both to EventHandler::run and returns its answer.
 * Recorded functions append their text to calls in the order they run, and the test compares that
 * list afterwards. run() does not wait for anything, so a string has to finish within the call.
 */
#pragma once

// A small application for running event strings: SYSTEM (owns an event manager) -> application model
// (owns none) -> page (owns one, own scope) -> elements; recording functions; a fake clock.

#include "event/event.h"
#include "event/event_handler.h"
#include "event/event_manager.h"
#include "observable/binding.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "support/fake_clock.h"
#include "widgets/widget/widget_fixture.h"
#include "widgets/widget/widget_model.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vyn::test {

/// A model that owns an event manager and forwards to it, as the system and page models do.
class ManagerModel : public WidgetModel, public IEventManager {
public:
    using WidgetModel::WidgetModel;
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override {
        events.registerListener(type, key, std::move(listener), priority);
    }
    void removeEventListener(EventTypes type, const EventListenerKey& key) override {
        events.removeListener(type, key);
    }
    void broadcastEvent(const EventPtr& event) override { events.broadcast(this, event); }

    EventManager events;
};

class PlainModel : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};

/// An element whose methods are recorded; "fail" answers false, anything else true.
class MethodModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
    // Writes "caller.function(arg,...)" into the shared list, for example "DEBUG.open()"; an
    // argument that has no text is written as null.
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override {
        QStringList texts;
        for (const Value& v : arguments.asList())
            texts << S::toStr(v).value_or(QStringLiteral("null"));
        calls->append(caller + QLatin1Char('.') + function + QLatin1Char('(') + texts.join(QLatin1Char(',')) +
                      QLatin1Char(')'));
        co_return Value(function != QLatin1String("fail"));
    }
    // Not owned. It must point at a list before the first execute(), which dereferences it
    // unchecked.
    QStringList* calls = nullptr;
};

/// A task started at once whose end the test can look at later.
template <class T> class Started {
public:
    // The lambda captures nothing: the task and the result slot are parameters, so they live in
    // the coroutine frame after the temporary lambda is gone.
    explicit Started(QCoro::Task<T> task) {
        m_task = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
            *out = co_await t;
        }(std::move(task), m_value);
    }
    bool done() const { return m_value->has_value(); }
    // An unfinished task reads as T{}, which is false for bool; only done() tells the two apart.
    T value() const { return m_value->value_or(T{}); }

private:
    std::shared_ptr<std::optional<T>> m_value = std::make_shared<std::optional<T>>();
    QCoro::Task<> m_task;
};

// The constructor only receives the parent pointer; insertChild is what adds the model to the
// parent. With a null parent the caller holds the sole reference made here.
template <class T>
std::shared_ptr<T> makeChild(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope = {}) {
    auto model = std::make_shared<T>(parent, id, std::move(scope));
    if (parent)
        parent->insertChild(model);
    return model;
}

class EventFixture : public ::testing::Test {
protected:
    // Keeps the sink that was active so TearDown can put it back; a derived SetUp or TearDown has
    // to call these.
    void SetUp() override { m_previousSink = Log::setSink(log); }
    void TearDown() override { Log::setSink(m_previousSink); }

    /// Registers `name` as a function that records "name(arg,...)" and answers `answer`.
    void record(const QString& name, Value answer = Value(true), int maxArgs = -1) {
        // The handler writes to calls through this, so its holder is kept in a member of the same
        // fixture.
        m_functions.push_back(std::make_unique<ScopedEventFunction>(
            name,
            EventFunction{0, maxArgs,
                          [this, name, answer](EventHandler&, ValueList arguments) -> QCoro::Task<Value> {
                              calls.append(name + QLatin1Char('(') + joined(arguments) + QLatin1Char(')'));
                              co_return answer;
                          }}));
    }
    // An empty list gives an empty text, so a call without arguments is recorded as "rec()".
    static QString joined(const ValueList& arguments) {
        QStringList texts;
        for (const Value& v : arguments)
            texts << S::toStr(v).value_or(QStringLiteral("null"));
        return texts.join(QLatin1Char(','));
    }

    /// An event attribute of `model` holding `text`, as widgets make them (evaluated only when run).
    std::shared_ptr<Observable> eventString(const QString& text, WidgetModel* model) {
        // Strings of one model share a key made from its id and "onclick"; repeated runs differ
        // only in their text.
        Observable::Options options;
        options.scope = model->scope();
        options.lazyEvaluation = true;
        return StringObservable::create(Binding::toKey(model->id(), QStringLiteral("onclick")), Value(text),
                                        options);
    }
    /// A value `id.value` in the page's scope.
    std::shared_ptr<Observable> pageValue(const QString& id, const Value& value) {
        Observable::Options options;
        options.scope = page->scope();
        auto observable = StringObservable::create(Binding::toKey(id), value, options);
        // Keeps the value alive when the caller ignores the returned pointer.
        m_values.push_back(observable);
        return observable;
    }

    // Without a model the string runs for city. False means the chain stopped or never finished;
    // the second case also fails the expectation.
    bool run(const QString& text, WidgetModel* model = nullptr) {
        Started<bool> started(
            EventHandler::run(model ? *model : *city, eventString(text, model ? model : city.get())));
        EXPECT_TRUE(started.done()) << "the run did not finish";
        return started.value();
    }

    TestApplication application;
    FakeClock clock;
    // Each model's initializer uses the one above it, so the declaration order of these four must
    // stay.
    std::shared_ptr<ManagerModel> system = std::make_shared<ManagerModel>(
        nullptr, QStringLiteral("SYSTEM"), Scope::create(QStringLiteral("SYSTEM")));
    std::shared_ptr<PlainModel> app = makeChild<PlainModel>(system.get(), QStringLiteral("app"));
    std::shared_ptr<ManagerModel> page =
        makeChild<ManagerModel>(app.get(), QStringLiteral("page"), Scope::create(QStringLiteral("page")));
    std::shared_ptr<PlainModel> city = makeChild<PlainModel>(page.get(), QStringLiteral("city"));

    QStringList calls;
    std::shared_ptr<LogCounter> log = std::make_shared<LogCounter>();

private:
    // Declared after calls, and so destroyed before the list the handlers write to.
    std::vector<std::unique_ptr<ScopedEventFunction>> m_functions;
    std::vector<std::shared_ptr<Observable>> m_values;
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
