#pragma once

#include "data/value.h"
#include "event/event.h"
#include "event/event_types.h"

#include <QCoroTask>

#include <optional>

namespace vyn {

class EventHandler;

/// What the event functions share; public so that functions added by other subsystems behave alike.
class EventFunctionSupport {
public:
    /// Broadcasts an event of `type` to the nearest event manager of the handler's model (nothing when
    /// there is none); `withModel` makes the handler's model the event's sender.
    static void broadcast(EventHandler& handler, EventTypes type, std::optional<Event::Parameters> parameters,
                          bool withModel);
    /// The milliseconds a `wait` argument stands for: "500ms", "1.5m", "2h", "3s" or a bare number of
    /// seconds; 0 for a text that is no number or a negative one; none when the value has no text.
    static std::optional<qint64> waitMillis(const Value& duration);
    /// Clears the current application's stash; true when there is none.
    static QCoro::Task<Value> clearStash();
};

} // namespace vyn
