/*
 * Routes event strings and other application requests from widget models through two replaceable
 * globals, a runtime and an event runner. `runEvent` drops empty strings and hands the rest to the
 * current runtime, whose default `executeEvent` passes them to the runner.
 */
#include "widgets/widget/widget_runtime.h"

#include "helper/s.h"
#include "observable/observable.h"
#include "widgets/widget/widget_model.h"

namespace vyn {

namespace {
IWidgetRuntime g_neutralRuntime;
IWidgetRuntime* g_runtime = nullptr;
WidgetRuntime::EventRunner g_eventRunner;
} // namespace

QCoro::Task<bool> IWidgetRuntime::executeEvent(WidgetModel& model, std::shared_ptr<Observable> eventString) {
    if (!g_eventRunner)
        co_return true;
    // The copy lives in the coroutine frame, so replacing the global runner during the wait cannot
    // destroy the callable being run.
    const WidgetRuntime::EventRunner runner = g_eventRunner;
    co_return co_await runner(model, std::move(eventString));
}

Value IWidgetRuntime::applicationSetting(const QString&) const {
    return {};
}

QCoro::Task<FetchedTemplate> IWidgetRuntime::fetchTemplate(QString url, QHash<QString, QString>, bool) {
    co_return FetchedTemplate{url, std::make_shared<pugi::xml_document>()};
}

IWidgetRuntime& WidgetRuntime::instance() {
    return g_runtime ? *g_runtime : g_neutralRuntime;
}

// Only the pointer is stored: install null or another runtime before destroying this one.
void WidgetRuntime::setInstance(IWidgetRuntime* runtime) {
    g_runtime = runtime;
}

void WidgetRuntime::setEventRunner(EventRunner runner) {
    g_eventRunner = std::move(runner);
}

QCoro::Task<bool> WidgetRuntime::runEvent(WidgetModel& model, std::shared_ptr<Observable> eventString,
                                          bool whenEmpty) {
    if (!eventString || S::isNullOrEmpty(eventString->get()))
        co_return whenEmpty;
    // `model` is only a reference, so this owner must last across the wait; the model must already
    // be held by a `shared_ptr`, or `shared_from_this` throws.
    const std::shared_ptr<WidgetModel> keep = model.shared_from_this();
    co_return co_await instance().executeEvent(model, std::move(eventString));
}

const WidgetRuntime::EventRunner& WidgetRuntime::eventRunner() {
    return g_eventRunner;
}

} // namespace vyn
