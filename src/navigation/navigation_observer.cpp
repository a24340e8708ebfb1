/*
 * Keeps listeners in one list and matches them to routes by walking up QObject parents. A push or
 * pop first addresses the listeners found in the routes concerned, then sends a change notice to
 * the whole list. The list holds plain pointers, so a listener must be removed before it is
 * destroyed.
 */
#include "navigation/navigation_observer.h"

#include <QObject>

#include <algorithm>

namespace vyn {

NavigationObserver& NavigationObserver::instance() {
    static NavigationObserver observer;
    return observer;
}

void NavigationObserver::registerListener(INavigatorObserver* listener) {
    if (listener && !isRegistered(listener))
        m_listeners.push_back(listener);
}

void NavigationObserver::removeListener(INavigatorObserver* listener) {
    std::erase(m_listeners, listener);
}

bool NavigationObserver::isRegistered(const INavigatorObserver* listener) const {
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

INavigatorObserver* NavigationObserver::listenerOf(const QObject* route) const {
    if (!route)
        return nullptr;
    for (INavigatorObserver* listener : m_listeners) {
        // The cast goes sideways from the interface to QObject; a listener that is no QObject
        // gives null and never matches.
        for (const QObject* o = dynamic_cast<const QObject*>(listener); o; o = o->parent())
            if (o == route)
                return listener;
    }
    return nullptr;
}

void NavigationObserver::didPush(const QObject* route, const QObject*) {
    if (INavigatorObserver* listener = listenerOf(route))
        listener->onNavigatorPush(std::nullopt);
    notifyChange();
}

void NavigationObserver::didPop(const QObject* route, const QObject* previous) {
    std::optional<ValueMap> parameters;
    // The removed view is asked first because the uncovered one receives its answer; with no
    // listener in `route` that stays nullopt.
    if (INavigatorObserver* listener = listenerOf(route))
        parameters = listener->onNavigatorPop();
    if (INavigatorObserver* listener = listenerOf(previous))
        listener->onNavigatorPush(parameters);
    notifyChange();
}

void NavigationObserver::notifyChange() {
    // A listener that goes away during the pass (its view deleted) is no longer called.
    const std::vector<INavigatorObserver*> pass = m_listeners;
    for (INavigatorObserver* listener : pass)
        if (isRegistered(listener))
            listener->onNavigatorChange();
}

} // namespace vyn
