#pragma once

#include "datasources/gps/payload.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class StreamSubscription;
struct GeoPosition;

/// Hears every GPS fix (or that there is none yet).
class IGpsListener {
public:
    virtual ~IGpsListener() = default;
    virtual void onGpsData(const std::optional<Payload>& fix) = 0;
};

/// The program's one position receiver: it runs the position stream while anybody listens and hands
/// each fix to every listener. The last fix outlives the stream, and a new listener hears it at once.
class Receiver final : public std::enable_shared_from_this<Receiver> {
public:
    /// Only this far (in metres) from the last fix does the stream deliver a new one.
    static constexpr double kDistanceFilter = 100;

    /// The receiver, created on first use.
    static Receiver& instance();
    /// The receiver when it exists, else null.
    static Receiver* existing();
    /// Drops the receiver and its stream; the next use makes a new one (tests).
    static void reset();

    /// Adds `listener` once, starting the stream for a new one (not waiting for it), then hands it the
    /// last fix, or none when there is no fix yet.
    void registerListener(IGpsListener* listener);
    /// Removes `listener`; the last one to leave stops the stream.
    void removeListener(IGpsListener* listener);

    const std::optional<Payload>& lastFix() const { return m_lastFix; }
    bool streaming() const { return m_subscription != nullptr; }
    qsizetype listenerCount() const { return qsizetype(m_listeners.size()); }

    Receiver() = default;
    ~Receiver();

private:
    QCoro::Task<> startStream();
    void onPosition(const GeoPosition& position);
    bool isListening(const IGpsListener* listener) const;

    std::vector<IGpsListener*> m_listeners;
    std::unique_ptr<StreamSubscription> m_subscription;
    std::optional<Payload> m_lastFix;
};

/// The process-wide receiver.
Receiver& getReceiver();

} // namespace vyn
