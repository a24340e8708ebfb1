#pragma once

#include "data/value.h"
#include "event/event.h"
#include "event/event_types.h"
#include "widgets/widget/event_manager_interface.h"

#include <QCoroTask>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

class WidgetModel;

/// The listeners of one owner, per event kind, in order.
class EventManager {
public:
    EventManager() = default;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    /// Inserts at `priority` (none, negative or past the end: last). A key already in the kind's list
    /// is neither added again nor moved.
    void registerListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                          std::optional<int> priority = std::nullopt);
    /// Removes the key's listener from the kind's list when it is there.
    void removeListener(EventTypes type, const EventListenerKey& key);
    /// Drops every listener (a page model does this when it is disposed).
    void clear();

    /// Delivers `event` to this manager's listeners of its kind, in order, until one marks it handled;
    /// while unhandled it goes on to the next manager above `owner` (never down into child pages). An
    /// event is delivered at most once to each manager.
    void broadcast(WidgetModel* owner, const EventPtr& event);

    /// The keys of a kind's listeners, in order (empty when the kind has none).
    std::vector<EventListenerKey> listeners(EventTypes type) const;

    /// The model's own manager when it has one, else that of the first such model among its parents;
    /// null when there is none.
    static IEventManager* of(WidgetModel* model);

    /// Runs one event call (`text`, a single call such as "DEBUG.open()") for `model` with a new event
    /// handler, without splitting or conditionals; the call's answer (none when it failed).
    static QCoro::Task<Value> execute(WidgetModel* model, QString text);

private:
    struct Entry {
        EventListenerKey key;
        EventListener listener;
        bool removed = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    std::map<EventTypes, std::vector<EntryPtr>> m_listeners;
};

/// The listeners one object registers with the event manager serving a model (the model's own or its
/// nearest parent's). The manager's model is held weakly: the listeners are removed by `clear` and at
/// destruction while that model lives, and a manager already gone is left alone.
class EventSubscriptions {
public:
    EventSubscriptions() = default;
    ~EventSubscriptions() { clear(); }
    EventSubscriptions(const EventSubscriptions&) = delete;
    EventSubscriptions& operator=(const EventSubscriptions&) = delete;

    /// Removes the listeners registered so far and serves the next ones to the manager of `model`; false
    /// when there is none (`add` then registers nothing).
    bool attach(WidgetModel* model);
    /// The manager the listeners go to, while its model lives (else null).
    IEventManager* manager() const;
    void add(EventTypes type, const EventListenerKey& key, EventListener listener,
             std::optional<int> priority = std::nullopt);
    /// Removes every listener registered, while the manager lives, and lets go of it.
    void clear();

private:
    std::weak_ptr<WidgetModel> m_owner;
    std::vector<std::pair<EventTypes, EventListenerKey>> m_keys;
};

/// The manager a page model owns: an `EventManager` whose owner is the page.
class OwnedEventManager final : public IEventManager {
public:
    explicit OwnedEventManager(WidgetModel& owner)
        : m_owner(&owner) {}
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override {
        m_events.registerListener(type, key, std::move(listener), priority);
    }
    void removeEventListener(EventTypes type, const EventListenerKey& key) override {
        m_events.removeListener(type, key);
    }
    void broadcastEvent(const EventPtr& event) override { m_events.broadcast(m_owner, event); }
    EventManager& events() { return m_events; }

private:
    WidgetModel* m_owner;
    EventManager m_events;
};

} // namespace vyn
