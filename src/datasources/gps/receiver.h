#pragma once

#include "datasources/datasource/device_reader.h"
#include "datasources/gps/payload.h"

#include <QCoroTask>

#include <memory>
#include <optional>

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
class Receiver final : public DeviceReader<Receiver, IGpsListener> {
public:
    /// Only this far (in metres) from the last fix does the stream deliver a new one.
    static constexpr double kDistanceFilter = 100;

    /// Adds `listener` once, starting the stream for a new one (not waiting for it), then hands it the
    /// last fix, or none when there is no fix yet.
    void registerListener(IGpsListener* listener);
    /// Removes `listener`; the last one to leave stops the stream.
    void removeListener(IGpsListener* listener);

    const std::optional<Payload>& lastFix() const { return m_lastFix; }
    bool streaming() const { return m_subscription != nullptr; }

    Receiver();
    ~Receiver();

private:
    friend class DeviceReader<Receiver, IGpsListener>;
    void released();
    QCoro::Task<> startStream();
    void onPosition(const GeoPosition& position);

    std::unique_ptr<StreamSubscription> m_subscription;
    std::optional<Payload> m_lastFix;
};

/// The process-wide receiver.
Receiver& getReceiver();

} // namespace vyn
