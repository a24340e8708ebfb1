#include "event/event_handler.h"
#include "helper/log.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/widget_model.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

// Runs arbitrary text as the event string of an element: preparing it (conditionals, bound values,
// "this."), splitting it into calls and evaluating their arguments must never crash, hang or leak.
// Every event function answers true without acting, so no input reaches the platform, the network or
// the disk; element methods go to the element's own `execute`, which knows none.
namespace {

class Silent final : public vyn::ILogSink {
public:
    void record(const QString&, const QString&, const QString&) override {}
};

class Element final : public vyn::WidgetModel {
public:
    using WidgetModel::WidgetModel;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vyn;
    static QCoreApplication application(*argc, *argv);
    Log::setSink(std::make_shared<Silent>());
    const QStringList names = EventFunctions::names();
    for (const QString& name : names)
        EventFunctions::add(name, EventFunction{0, -1, [](EventHandler&, ValueList) -> QCoro::Task<Value> {
                                                    co_return Value(true);
                                                }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyn;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        const auto scope = Scope::create(QStringLiteral("page"));
        const auto element = std::make_shared<Element>(nullptr, QStringLiteral("e"), scope);
        scope->setObservable(QStringLiteral("v"), Value(QStringLiteral("5")));
        Observable::Options options;
        options.scope = scope;
        options.lazyEvaluation = true;
        const auto event = StringObservable::create(QStringLiteral("e.onclick"), Value(text), options);
        QCoro::waitFor(EventHandler::run(*element, event));
        event->dispose();
        element->dispose();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
