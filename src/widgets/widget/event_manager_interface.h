#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

// Events are built, dispatched and listened to by the runtime; a page model only owns the manager that
// does it, so it knows them by name alone.
class Event;
using EventPtr = std::shared_ptr<Event>;
enum class EventTypes;

/// What identifies a listener: the object that registers it and the name of its operation. Two
/// callables cannot be compared, so registering the same operation of the same object again is
/// recognised by this key.
struct EventListenerKey {
    const void* object = nullptr;
    QString operation;

    bool operator==(const EventListenerKey&) const = default;
};

/// Called with the event; a listener that takes the request on marks it handled.
using EventListener = std::function<void(const EventPtr&)>;

/// Implemented by the models that own an event manager (the system model and every page model); they
/// forward to their `EventManager` with themselves as the owner.
class IEventManager {
public:
    virtual ~IEventManager() = default;
    /// `priority`: the position in the kind's list; none, negative or past the end puts it last.
    virtual void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                                       std::optional<int> priority = std::nullopt) = 0;
    virtual void removeEventListener(EventTypes type, const EventListenerKey& key) = 0;
    virtual void broadcastEvent(const EventPtr& event) = 0;
};

} // namespace vyn
