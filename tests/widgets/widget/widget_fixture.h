/*
 * Sets up the surroundings of a widget test and takes them down again. SetUp registers fake
 * builders and redirects the log, page() builds a tree from markup through those builders, and
 * TearDown undoes the registrations and the redirection. Event strings run by the tree reach
 * RecordingRuntime, which can hold each run at its Gate, while the fake data source counts calls
 * instead of doing work. The registrations, the runtime instance and the log sink are shared
 * state, so fixtures must not overlap.
 */
#pragma once

// Shared by the tests of the widget tree: a current application for scopes, a runtime that records the
// event strings it is asked to run, and stand-in models for the classes other subsystems build.

#include "support/log_counter.h"
#include "support/page_markup.h"
#include "support/test_application.h"
#include "helper/log.h"
#include "observable/application_context.h"
#include "observable/observable.h"
#include "observable/observables/list_observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "widgets/widget/data_source_model_interface.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_runtime.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <coroutine>
#include <memory>
#include <vector>

namespace vyn::test {

/// Holds coroutines until the test releases them.
class Gate {
public:
    // With the gate open await_ready answers true and the coroutine runs on without suspending;
    // with it closed the handle is queued. The handle does not own the coroutine, so the task must
    // stay alive until it is released.
    struct Awaiter {
        Gate& gate;
        bool await_ready() const noexcept { return gate.m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }
    /// Resumes the coroutines waiting now, in order.
    void releaseAll() {
        // The list is moved out first because a resumed coroutine may wait again and push into
        // m_waiting. Such a coroutine stays queued for the next release instead of changing the
        // list being walked.
        const auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto handle : waiting)
            handle.resume();
    }
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }
    // Affects later waits only; coroutines already queued still need releaseAll().
    void setOpen(bool open) { m_open = open; }

private:
    bool m_open = true;
    std::vector<std::coroutine_handle<>> m_waiting;
};

/// Records every event string run, as "model id: text"; with the gate closed each run waits for it.
class RecordingRuntime final : public IWidgetRuntime {
public:
    // The instance is global and the destructor clears it instead of restoring an earlier one, so
    // one recorder should live at a time.
    RecordingRuntime() { WidgetRuntime::setInstance(this); }
    ~RecordingRuntime() override { WidgetRuntime::setInstance(nullptr); }

    // An entry goes into runs before the gate and into finished after it, so a run that is being
    // held shows up in the first list alone.
    QCoro::Task<bool> executeEvent(WidgetModel& model, std::shared_ptr<Observable> eventString) override {
        // A null event string or a value that is not text is still recorded, with empty text:
        // "box: ".
        const Value v = eventString ? eventString->get() : Value();
        runs.append(model.id() + QStringLiteral(": ") + (v.isText() ? v.toText() : QString()));
        // The hook runs before the wait, so a test can act in the middle of a run, for example
        // close the gate for this very run.
        if (onRun)
            onRun(model, v);
        co_await gate.wait();
        finished.append(v.isText() ? v.toText() : QString());
        co_return true;
    }

    QStringList runs;
    QStringList finished;
    Gate gate;
    std::function<void(WidgetModel&, const Value&)> onRun;
};

/// Counts the log entries of each type.
/// Records the notifications a model sends its views.
class ModelRecorder final : public IModelListener {
public:
    // Entries read like "rebuild=true". A value that is not text leaves the part after the equals
    // sign empty.
    void onModelChange(const QString& property, const Value& value) override {
        changes.append(property + QStringLiteral("=") + (value.isText() ? value.toText() : QString()));
    }
    QStringList changes;
};

// Stand-ins for the classes of other subsystems, registered under their class names.
class FakeBoxModel : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
    bool expandDefault = true;
};
class FakeRowModel final : public FakeBoxModel {
public:
    using FakeBoxModel::FakeBoxModel;
};
class FakeTextModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};
class FakeColumnModel final : public WidgetModel, public IFlexModel {
public:
    using WidgetModel::WidgetModel;
    // Stays false until the markup or setFlex gives a value, which lets a caller apply a default
    // without overwriting flex='3'.
    bool hasFlex() const override { return flex.has_value(); }
    void setFlex(const QString& value) override { flex = value; }
    void deserialize(const XmlElement& element) override {
        WidgetModel::deserialize(element);
        if (auto a = element.node().attribute("flex"))
            flex = QString::fromUtf8(a.value());
    }
    std::optional<QString> flex;
};
class FakeListModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};
class FakeItemModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};
class FakeTransform final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};
/// A data source that records what the tree asks of it.
class FakeSourceModel final : public WidgetModel, public IDataSourceModel {
public:
    using WidgetModel::WidgetModel;
    QString id() const override { return WidgetModel::id(); }
    // The count rises on each call, so a second disposal would show as 2. The source leaves its
    // scope before the base class is disposed.
    void dispose() override {
        ++disposed;
        if (auto s = scope())
            s->removeDataSource(this);
        WidgetModel::dispose();
    }
    void deserialize(const XmlElement& element) override {
        WidgetModel::deserialize(element);
        // Without the attribute autoexec stays unset, which differs from false. Any value other
        // than exactly "true", such as "TRUE", reads as false.
        if (auto a = element.node().attribute("autoexecute"))
            autoexec = QString::fromUtf8(a.value()) == QLatin1String("true");
    }
    bool initialized() const override { return m_initialized; }
    void setInitialized(bool value) override { m_initialized = value; }
    std::optional<bool> autoexecute() const override { return autoexec; }
    // A model registered twice is kept once. The weak pointers keep the list from prolonging a
    // listener's life.
    void registerDataListener(const std::shared_ptr<WidgetModel>& model) override {
        for (const auto& w : dataListeners)
            if (w.lock() == model)
                return;
        dataListeners.push_back(model);
    }
    // Neither this nor start() suspends, so the counters are up to date as soon as the call
    // returns.
    QCoro::Task<> notify() override {
        ++notified;
        co_return;
    }
    QCoro::Task<bool> start() override {
        ++started;
        co_return true;
    }

    std::optional<bool> autoexec;
    std::vector<std::weak_ptr<WidgetModel>> dataListeners;
    int notified = 0;
    int started = 0;
    int disposed = 0;

private:
    bool m_initialized = false;
};

// Gives a builder that ignores ElementArgs and takes the id from the lower-case attribute; a
// missing id becomes an empty string.
template <class T> ElementFactory::Builder plainBuilder() {
    return [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
        auto model = std::make_shared<T>(parent, element.node().attribute("id").value());
        model->deserialize(element);
        return model;
    };
}

/// Registers the stand-ins and this subsystem's own classes; unregisters the stand-ins afterwards.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerNonVisualElements();
        // BoxModel needs its own builder because plainBuilder would drop expandDefault. It is set
        // before deserialize, so it is in place while the children are built.
        ElementFactory::registerClass<FakeBoxModel>(
            QStringLiteral("BoxModel"),
            [](WidgetModel* parent, const XmlElement& element, const ElementArgs& args) {
                auto model = std::make_shared<FakeBoxModel>(parent, element.node().attribute("id").value());
                model->expandDefault = args.expandDefault;
                model->deserialize(element);
                return model;
            });
        ElementFactory::registerClass<FakeRowModel>(QStringLiteral("RowModel"), plainBuilder<FakeRowModel>());
        ElementFactory::registerClass<FakeTextModel>(QStringLiteral("TextModel"),
                                                     plainBuilder<FakeTextModel>());
        ElementFactory::registerClass<FakeColumnModel>(QStringLiteral("ColumnModel"),
                                                       plainBuilder<FakeColumnModel>());
        ElementFactory::registerClass<FakeListModel>(QStringLiteral("ListModel"),
                                                     plainBuilder<FakeListModel>());
        ElementFactory::registerClass<FakeItemModel>(QStringLiteral("ListItemModel"),
                                                     plainBuilder<FakeItemModel>());
        ElementFactory::registerClass<FakeTransform>(QStringLiteral("Filter"), plainBuilder<FakeTransform>());
        ElementFactory::registerClass<FakeSourceModel>(QStringLiteral("HttpGetModel"),
                                                       plainBuilder<FakeSourceModel>());
        ElementFactory::registerClass<FakeSourceModel>(QStringLiteral("BiometricsDetectorModel"),
                                                       plainBuilder<FakeSourceModel>());
        // The counting sink goes in last, so log holds nothing from the registrations. The
        // previous sink is kept for TearDown.
        m_previousSink = Log::setSink(log);
    }
    void TearDown() override {
        Log::setSink(m_previousSink);
        for (const char* name : {"BoxModel", "RowModel", "TextModel", "ColumnModel", "ListModel",
                                 "ListItemModel", "Filter", "HttpGetModel", "BiometricsDetectorModel"})
            ElementFactory::unregisterClass(QString::fromLatin1(name));
    }

    static XmlElement parse(const QString& text) { return parseMarkup(text); }

    /// A page: a model with its own scope that builds the children of `text`'s root element.
    std::shared_ptr<FakePageModel> page(const QString& text, const QStringList& bindingKeys = {}) {
        return makePage(text, bindingKeys);
    }

    /// Runs an eagerly started task to its end and gives its value.
    template <class T> static T result(QCoro::Task<T> task) {
        // The helper coroutine awaits the task and stores its value through the reference. It
        // takes parameters instead of captures because the lambda object is gone after the call,
        // while parameters live in the coroutine. No event loop is run: a task held at a closed
        // gate fails the check and gives T{}.
        std::optional<T> value;
        [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out = co_await t; }(std::move(task),
                                                                                           value);
        EXPECT_TRUE(value.has_value()) << "the task did not finish";
        return value.value_or(T{});
    }

    // Declared first, so the application exists before the other members and is destroyed after
    // them.
    TestApplication app;
    RecordingRuntime runtime;
    // Shared with Log as its sink during a test, so tests read the entries here directly.
    std::shared_ptr<LogCounter> log = std::make_shared<LogCounter>();

private:
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
