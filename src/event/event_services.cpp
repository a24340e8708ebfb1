/*
 * Connects event functions to the running program through one replaceable interface. Callers ask
 * for the current instance and get either the installed services or the built-in ones, which
 * forward to the toast, the current application and the template cache. The top page comes from a
 * separately installed hook. Where no application is current, the application calls answer true.
 */
#include "event/event_services.h"

#include "application/application_model.h"
#include "system/system.h"
#include "template/template_manager.h"
#include "token/jwt.h"

namespace vyn {

namespace {
RuntimeEventServices g_runtime;
// Not owned: whoever installs services must restore null before destroying them.
IEventServices* g_services = nullptr;
EventServices::TopPage g_topPage;
} // namespace

// The base answers are true because an event chain stops only on false, so a service that does
// nothing does not break it off.
QCoro::Task<Value> IEventServices::stashValue(QString, Value) {
    co_return Value(true);
}

QCoro::Task<Value> IEventServices::clearStash() {
    co_return Value(true);
}

QCoro::Task<bool> IEventServices::logon(Jwt) {
    co_return true;
}

QCoro::Task<std::optional<bool>> IEventServices::logoff() {
    co_return true;
}

void RuntimeEventServices::toast(const QString& text, std::optional<int> seconds) {
    System::toast(text, seconds);
}

bool RuntimeEventServices::hasApplication() const {
    return bool(ApplicationModel::current());
}

QCoro::Task<Value> RuntimeEventServices::stashValue(QString key, Value value) {
    // Read once into a local, so the test and the awaited call use the same application even if
    // the current one changes meanwhile.
    const ApplicationModel::Ptr application = ApplicationModel::current();
    if (!application)
        co_return Value(true);
    co_return Value(co_await application->stashValue(std::move(key), std::move(value)));
}

QCoro::Task<Value> RuntimeEventServices::clearStash() {
    const ApplicationModel::Ptr application = ApplicationModel::current();
    if (!application)
        co_return Value(true);
    co_return Value(co_await application->clearStash());
}

QCoro::Task<bool> RuntimeEventServices::logon(Jwt jwt) {
    const ApplicationModel::Ptr application = ApplicationModel::current();
    // The short circuit gives true without an application and otherwise the application's own
    // verdict on the token.
    co_return !application || application->logon(jwt);
}

QCoro::Task<std::optional<bool>> RuntimeEventServices::logoff() {
    const ApplicationModel::Ptr application = ApplicationModel::current();
    co_return application ? application->logoff() : true;
}

FrameworkModel* RuntimeEventServices::topPage() const {
    // The hook may be unset, and calling an empty std::function throws, hence the test.
    return g_topPage ? g_topPage() : nullptr;
}

void RuntimeEventServices::templateToMemory(const QString& name,
                                            std::shared_ptr<pugi::xml_document> document) {
    TemplateManager::instance().toMemory(name, document);
}

IEventServices& EventServices::instance() {
    // Chosen anew on each call, so a reference kept from before a change of instance still points
    // to the earlier services.
    return g_services ? *g_services : g_runtime;
}

void EventServices::setTopPage(TopPage topPage) {
    g_topPage = std::move(topPage);
}

void EventServices::setInstance(IEventServices* services) {
    g_services = services;
}

} // namespace vyn
