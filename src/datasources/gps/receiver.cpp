#include "datasources/gps/receiver.h"

#include "application/application_model.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "platform/position_service.h"

#include <exception>

namespace vyn {

namespace {

const QString kReceiverCaller = QStringLiteral("gps.Receiver");

} // namespace

Receiver& getReceiver() {
    return Receiver::instance();
}

Receiver::Receiver() = default;
Receiver::~Receiver() = default;

void Receiver::released() {
    // A start still under way finds no listener left and opens nothing.
    m_subscription.reset();
}

void Receiver::registerListener(IGpsListener* listener) {
    if (!listener)
        return;
    if (!addListener(listener)) {
        listener->onGpsData(m_lastFix);
        return;
    }
    // The listener hears the last fix before anything the new stream brings, even from a position
    // service that answers at once.
    listener->onGpsData(m_lastFix);
    if (isListening(listener))
        startStream();
}

void Receiver::removeListener(IGpsListener* listener) {
    if (dropListener(listener) && !hasListeners())
        m_subscription.reset();
}

QCoro::Task<> Receiver::startStream() {
    const auto self = shared_from_this();
    IPositionService& service = DeviceServices::position();
    // A failed start is no news for the user or the log: the listener already heard that there is no
    // fix.
    if (!co_await service.serviceEnabled()) {
        Log::debug(QStringLiteral("Location services are disabled."), kReceiverCaller);
        co_return;
    }
    LocationPermission permission = co_await service.checkPermission();
    if (permission == LocationPermission::Denied) {
        permission = co_await service.requestPermission();
        if (permission == LocationPermission::Denied) {
            Log::debug(QStringLiteral("Location permissions are denied"), kReceiverCaller);
            co_return;
        }
    }
    if (permission == LocationPermission::DeniedForever) {
        Log::debug(
            QStringLiteral("Location permissions are permanently denied, we cannot request permissions."),
            kReceiverCaller);
        co_return;
    }
    const std::optional<GeoPosition> current = co_await service.currentPosition();
    // Everybody may have left while the checks ran: a stream opened now would run with nobody to stop it.
    if (!current || m_subscription || !hasListeners())
        co_return;
    const std::weak_ptr<Receiver> weak = self;
    m_subscription = service.positionStream(true, kDistanceFilter, [weak](const GeoPosition& position) {
        if (const auto receiver = weak.lock())
            receiver->onPosition(position);
    });
}

void Receiver::onPosition(const GeoPosition& position) {
    const auto self = shared_from_this();
    try {
        Payload fix;
        fix.accuracy = position.accuracy;
        fix.latitude = position.latitude;
        fix.longitude = position.longitude;
        fix.altitude = position.altitude;
        fix.speed = position.speed;
        fix.speedaccuracy = position.speedAccuracy;
        fix.heading = position.heading;
        fix.epoch = Clock::instance().nowMillis();
        if (const auto application = ApplicationModel::current()) {
            fix.user = application->user().claim(QStringLiteral("key"));
            fix.username = application->user().claim(QStringLiteral("name"));
        }
        m_lastFix = fix;
        // A listener may join or leave while the fix goes round: one that joined heard the fix on
        // joining, one that left hears nothing more.
        forEachListener([&fix](IGpsListener* listener) { listener->onGpsData(fix); });
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kReceiverCaller);
    }
}

} // namespace vyn
