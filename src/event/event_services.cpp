#include "event/event_services.h"

#include "token/jwt.h"

namespace vyn {

namespace {
IEventServices g_neutral;
IEventServices* g_services = nullptr;
} // namespace

QCoro::Task<Value> IEventServices::stashValue(QString, Value) {
    co_return Value(true);
}

QCoro::Task<Value> IEventServices::clearStash() {
    co_return Value(true);
}

QCoro::Task<> IEventServices::logon(Jwt) {
    co_return;
}

QCoro::Task<std::optional<bool>> IEventServices::logoff() {
    co_return true;
}

IEventServices& EventServices::instance() {
    return g_services ? *g_services : g_neutral;
}

void EventServices::setInstance(IEventServices* services) {
    g_services = services;
}

} // namespace vyn
