#include "widgets/widget/widget_runtime.h"

#include "observable/observable.h"

namespace vyn {

namespace {
IWidgetRuntime g_neutral;
IWidgetRuntime* g_runtime = nullptr;
} // namespace

QCoro::Task<bool> IWidgetRuntime::executeEvent(WidgetModel&, std::shared_ptr<Observable>) {
    co_return true;
}

Value IWidgetRuntime::applicationSetting(const QString&) const {
    return {};
}

QCoro::Task<FetchedTemplate> IWidgetRuntime::fetchTemplate(QString url, QHash<QString, QString>, bool) {
    co_return FetchedTemplate{url, std::make_shared<pugi::xml_document>()};
}

IWidgetRuntime& WidgetRuntime::instance() {
    return g_runtime ? *g_runtime : g_neutral;
}

void WidgetRuntime::setInstance(IWidgetRuntime* runtime) {
    g_runtime = runtime;
}

} // namespace vyn
