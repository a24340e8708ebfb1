#pragma once

#include "widgets/framework/page_navigator.h"

#include <vector>

class QObject;

namespace vyn {

/// The one observer of the page stack: page views (and tooltips) register here and hear when their
/// page comes on top, is removed, or the stack changes. A route is the widget a stack page shows; a
/// listener lies in a route when its widget is that widget or inside it.
class NavigationObserver final {
public:
    static NavigationObserver& instance();

    /// Adds `listener` unless it is already registered.
    void registerListener(INavigatorObserver* listener);
    void removeListener(INavigatorObserver* listener);
    bool isRegistered(const INavigatorObserver* listener) const;
    const std::vector<INavigatorObserver*>& listeners() const { return m_listeners; }

    /// The first listener, in registration order, that lies in `route`; null for none.
    INavigatorObserver* listenerOf(const QObject* route) const;

    /// `route` came on top above `previous`.
    void didPush(const QObject* route, const QObject* previous);
    /// `route` was removed and `previous` is uncovered: what the removed view hands back goes to it.
    void didPop(const QObject* route, const QObject* previous);
    void didRemove(const QObject* route, const QObject* previous) { didPop(route, previous); }
    void didReplace(const QObject* newRoute, const QObject* oldRoute) { didPop(oldRoute, newRoute); }
    /// Tells every listener that the stack changed.
    void notifyChange();

private:
    std::vector<INavigatorObserver*> m_listeners;
};

} // namespace vyn
