/*
 * Loads the device library on demand and offers services that put off that load until they are
 * used. `DeviceLibrary::get()` tries once and remembers the outcome, a failure included. Each
 * deferred service asks it for the library on its first real call, has its own service made there
 * and forwards to it from then on. When there is no library, the calls give neutral results or,
 * for the scanner's `initialize()`, throw.
 */
#include "platform/device_library.h"

#include "helper/log.h"
#include "helper/program_library.h"
#include "platform/ble_scanner.h"
#include "platform/platform_services.h"
#include "platform/position_service.h"

#include <stdexcept>

namespace vyn {

namespace {

const QString kCaller = QStringLiteral("devices");

struct LibraryState {
    bool tried = false;
    IDeviceLibrary* library = nullptr;
};

// A function-local static, so the state is built on first use and does not depend on the order in
// which globals are initialised.
LibraryState& libraryState() {
    static LibraryState state;
    return state;
}

// The cast gives null both when nothing was loaded and when the loaded object does not offer the
// interface under its declared identifier.
IDeviceLibrary* load() {
    auto* library = qobject_cast<IDeviceLibrary*>(
        ProgramLibrary::load(DeviceLibrary::candidates(), QStringLiteral("device library"), kCaller));
    if (!library)
        return nullptr;
    // Set before the library is handed out, so the sink is in place by the time a service is made.
    library->setLog([](const QString& message, const QString& caller, bool error) {
        if (error)
            Log::error(message, caller);
        else
            Log::debug(message, caller);
    });
    return library;
}

/// Makes its service from the library on the first call; none when the library cannot be loaded.
template <typename Service> class Deferred {
protected:
    explicit Deferred(std::function<std::unique_ptr<Service>(IDeviceLibrary&)> make)
        : m_make(std::move(make)) {}

    // `m_make` doubles as the mark that nothing was tried yet. It is cleared after the first call
    // whether or not a service came of it, so a failure is final for this object and later calls
    // return null at once.
    Service* service() {
        if (m_make) {
            if (IDeviceLibrary* library = DeviceLibrary::get())
                m_service = m_make(*library);
            m_make = {};
        }
        return m_service.get();
    }

private:
    std::function<std::unique_ptr<Service>(IDeviceLibrary&)> m_make;
    std::unique_ptr<Service> m_service;
};

class DeferredPositionService final : public IPositionService, Deferred<IPositionService> {
public:
    // The empty factory makes the library use the system's default position source.
    DeferredPositionService()
        : Deferred([](IDeviceLibrary& library) { return library.createPositionService({}); }) {}

    QCoro::Task<bool> serviceEnabled() override {
        IPositionService* real = service();
        if (!real)
            co_return false;
        co_return co_await real->serviceEnabled();
    }
    QCoro::Task<LocationPermission> checkPermission() override {
        IPositionService* real = service();
        if (!real)
            co_return LocationPermission::Denied;
        co_return co_await real->checkPermission();
    }
    QCoro::Task<LocationPermission> requestPermission() override {
        IPositionService* real = service();
        if (!real)
            co_return LocationPermission::Denied;
        co_return co_await real->requestPermission();
    }
    QCoro::Task<std::optional<GeoPosition>> currentPosition() override {
        IPositionService* real = service();
        if (!real)
            co_return std::nullopt;
        co_return co_await real->currentPosition();
    }
    std::unique_ptr<StreamSubscription>
    positionStream(bool highAccuracy, double distanceFilter,
                   std::function<void(const GeoPosition&)> onPosition) override {
        IPositionService* real = service();
        // The caller still gets a handle that is not null; `onPosition` is dropped and never
        // called.
        if (!real)
            return std::make_unique<NoStream>();
        return real->positionStream(highAccuracy, distanceFilter, std::move(onPosition));
    }
};

class DeferredBleScanner final : public IBleScanner, Deferred<IBleScanner> {
public:
    DeferredBleScanner()
        : Deferred([](IDeviceLibrary& library) { return library.createBleScanner(); }) {}

    QCoro::Task<> initialize() override {
        IBleScanner* real = service();
        // The same text as the library's scanner gives for a missing adapter, so callers see one
        // kind of failure in both cases.
        if (!real)
            throw std::runtime_error("No Bluetooth adapter is available");
        co_await real->initialize();
    }
    std::unique_ptr<StreamSubscription> scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                                             std::function<void(const QString&)> onError,
                                             std::function<void()> onDone) override {
        IBleScanner* real = service();
        // None of the three callbacks runs here, `onDone` included: the missing library is
        // reported by `initialize()`.
        if (!real)
            return std::make_unique<NoStream>();
        return real->scan(std::move(onBatch), std::move(onError), std::move(onDone));
    }
};

class DeferredSoundPlayer final : public ISoundPlayer, Deferred<ISoundPlayer> {
public:
    DeferredSoundPlayer()
        : Deferred([](IDeviceLibrary& library) { return library.createSoundPlayer(); }) {}

    QCoro::Task<bool> play(QUrl source) override {
        ISoundPlayer* real = service();
        if (!real)
            co_return false;
        co_return co_await real->play(std::move(source));
    }
    // If another service has already loaded the library, this may create the player just to stop
    // it.
    void stop() override {
        // Nothing plays before the first sound: stopping loads nothing.
        if (DeviceLibrary::isLoaded())
            if (ISoundPlayer* real = service())
                real->stop();
    }
};

} // namespace

IDeviceLibrary* DeviceLibrary::get() {
    LibraryState& state = libraryState();
    if (!state.tried) {
        // Set before loading, so a failed load is not repeated and a nested call during the load
        // returns null instead of starting another.
        state.tried = true;
        state.library = load();
    }
    return state.library;
}

// Never starts a load, and is false after a failed one as well as before the first attempt.
bool DeviceLibrary::isLoaded() {
    return libraryState().library != nullptr;
}

QStringList DeviceLibrary::candidates() {
    return ProgramLibrary::candidates(QStringLiteral(VYN_DEVICE_LIBRARY_FILE));
}

std::unique_ptr<IPositionService> DeviceLibrary::deferredPositionService() {
    return std::make_unique<DeferredPositionService>();
}

std::unique_ptr<IBleScanner> DeviceLibrary::deferredBleScanner() {
    return std::make_unique<DeferredBleScanner>();
}

std::unique_ptr<ISoundPlayer> DeviceLibrary::deferredSoundPlayer() {
    return std::make_unique<DeferredSoundPlayer>();
}

} // namespace vyn
