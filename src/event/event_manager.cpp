/*
 * Keeps listeners per event kind and delivers an event first to one manager's listeners, then to
 * the managers above it. A broadcast walks a snapshot of shared entries, and each entry carries a
 * flag through which removal reaches a pass already running. Climbing goes through the owner's
 * parents, while the event itself records the managers it has visited. An object that registers
 * listeners goes through a subscription holder, which must be attached before adding and which
 * undoes its registrations when cleared.
 */
#include "event/event_manager.h"

#include "event/event_handler.h"

#include "widgets/widget/widget_model.h"

#include <algorithm>

namespace vyn {

void EventManager::registerListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                                    std::optional<int> priority) {
    std::vector<EntryPtr>& list = m_listeners[type];
    if (std::any_of(list.begin(), list.end(), [&](const EntryPtr& entry) { return entry->key == key; }))
        return;
    auto entry = std::make_shared<Entry>(Entry{key, std::move(listener)});
    // With two entries in the list, priority 0 goes first and 2 equals the size, so it inserts at
    // the end; 3 or -1 falls through to the append.
    if (priority && *priority >= 0 && size_t(*priority) <= list.size())
        list.insert(list.begin() + *priority, std::move(entry));
    else
        list.push_back(std::move(entry));
}

void EventManager::removeListener(EventTypes type, const EventListenerKey& key) {
    const auto found = m_listeners.find(type);
    if (found == m_listeners.end())
        return;
    std::vector<EntryPtr>& list = found->second;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const EntryPtr& entry) { return entry->key == key; });
    if (it == list.end())
        return;
    // A broadcast running over this list must not call it any more.
    (*it)->removed = true;
    // Erasing drops only the list's own reference. A pass that copied the entry still shares it,
    // so it can read the flag, and a listener that removes itself is not destroyed while it runs.
    list.erase(it);
}

void EventManager::clear() {
    for (auto& [type, list] : m_listeners) {
        for (const EntryPtr& entry : list)
            entry->removed = true;
        list.clear();
    }
}

void EventManager::broadcast(WidgetModel* owner, const EventPtr& event) {
    if (!event)
        return;
    // The visit is recorded before any listener runs, so a listener that broadcasts the same event
    // again returns here instead of recursing without end.
    if (std::find(event->m_managers.begin(), event->m_managers.end(), this) != event->m_managers.end())
        return;
    event->m_managers.push_back(this);

    // A listener may dispose and release the owner (and so this manager): keep it alive for the pass.
    const std::shared_ptr<WidgetModel> keep = owner ? owner->weak_from_this().lock() : nullptr;

    // The pass runs over a copy, so listeners may register or remove listeners while it runs; one
    // removed meanwhile is not called, one added meanwhile waits for the next event.
    const auto found = m_listeners.find(event->type());
    if (found != m_listeners.end()) {
        const std::vector<EntryPtr> entries = found->second;
        for (const EntryPtr& entry : entries) {
            if (event->handled())
                break;
            // An empty listener is skipped because calling an empty std::function throws.
            if (!entry->removed && entry->listener)
                entry->listener(event);
        }
    }
    if (event->handled() || !owner)
        return;
    // The search starts at the parent because starting at the owner would find this manager again.
    // The manager found repeats the same steps with its own owner, which is how the event climbs.
    if (IEventManager* above = of(owner->parent()))
        above->broadcastEvent(event);
}

std::vector<EventListenerKey> EventManager::listeners(EventTypes type) const {
    std::vector<EventListenerKey> keys;
    const auto found = m_listeners.find(type);
    if (found != m_listeners.end())
        for (const EntryPtr& entry : found->second)
            keys.push_back(entry->key);
    return keys;
}

IEventManager* EventManager::of(WidgetModel* model) {
    for (WidgetModel* m = model; m; m = m->parent())
        if (auto* manager = dynamic_cast<IEventManager*>(m))
            return manager;
    return nullptr;
}

bool EventSubscriptions::attach(WidgetModel* model) {
    // Must come before the new owner is set: the recorded keys belong to the old manager and can
    // only be removed through it.
    clear();
    for (WidgetModel* m = model; m; m = m->parent())
        if (dynamic_cast<IEventManager*>(m)) {
            m_owner = m->weak_from_this();
            // A model not held by any shared_ptr yields an expired pointer, so attaching fails
            // here; the search does not go on to a manager further up.
            return !m_owner.expired();
        }
    return false;
}

IEventManager* EventSubscriptions::manager() const {
    // Someone else holds the model while the lock succeeds: the pointer outlives the lock.
    return dynamic_cast<IEventManager*>(m_owner.lock().get());
}

void EventSubscriptions::add(EventTypes type, const EventListenerKey& key, EventListener listener,
                             std::optional<int> priority) {
    IEventManager* events = manager();
    if (!events)
        return;
    events->registerEventListener(type, key, std::move(listener), priority);
    m_keys.emplace_back(type, key);
}

void EventSubscriptions::clear() {
    // The keys are removed while the owner is still set, since the manager is looked up through
    // it.
    if (IEventManager* events = manager())
        for (const auto& [type, key] : m_keys)
            events->removeEventListener(type, key);
    m_keys.clear();
    m_owner.reset();
}

QCoro::Task<Value> EventManager::execute(WidgetModel* model, QString text) {
    // The handler lives in the coroutine's frame, so it stays valid until the awaited call has
    // finished.
    EventHandler handler(model);
    co_return co_await handler.executeEvent(std::move(text));
}

} // namespace vyn
