// The device library: the services over the system's media, Bluetooth and positioning back ends, the
// barcode reader and the MQTT client. The program loads it the first time one of them is used, so that a
// program that uses none of them never maps their libraries. It links nothing of the program: its
// messages reach the program's log through the sink the program hands it.

#include "platform/device_module.h"

#include "platform/ble_scanner.h"
#include "platform/platform_services.h"
#include "platform/position_service.h"
#include "widgets/camera/camera_component.h"
#include "widgets/video/video_player.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoroFuture>
#include <QFuture>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace vyn {

namespace devices {

namespace {

// Holds the one sink shared by the library's code. It is a function-local static, so it exists
// whenever it is first asked for.
IDeviceLibrary::LogSink& logSink() {
    static IDeviceLibrary::LogSink sink;
    return sink;
}

} // namespace

// Messages logged while no sink is set are dropped.
void log(const QString& message, const QString& caller, bool error) {
    if (logSink())
        logSink()(message, caller, error);
}

} // namespace devices

namespace {

const QString kCaller = QStringLiteral("platform.Position");

/// Ends its backend source's updates when dropped.
class SourceSubscription final : public StreamSubscription {
public:
    explicit SourceSubscription(std::unique_ptr<QGeoPositionInfoSource> source)
        : m_source(std::move(source)) {}
    // Stops the updates before the member is destroyed. The stream's handlers are connected with
    // the source as their context, so deleting it disconnects them as well.
    ~SourceSubscription() override {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

// Treats an attribute that is present but NaN like a missing one, so callers get a real number or
// nothing. A speed of 0 is kept as 0; a speed of NaN becomes empty.
std::optional<double> attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute which) {
    if (!info.hasAttribute(which))
        return std::nullopt;
    const double value = info.attribute(which);
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

/// The position service over the system's positioning backend. Each reading and each stream has its
/// own backend source, made by the factory (the system's default source unless one is given, for
/// example one that replays a recorded log). The system asks no permission of a desktop program, so
/// permission is granted unless the backend reports that access was refused.
class QtPositionService final : public IPositionService {
public:
    /// Makes a backend source the caller then owns; null when there is none.
    using SourceFactory = std::function<QGeoPositionInfoSource*()>;

    explicit QtPositionService(SourceFactory factory = {});
    ~QtPositionService() override;

    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<GeoPosition>> currentPosition() override;
    std::unique_ptr<StreamSubscription>
    positionStream(bool highAccuracy, double distanceFilter,
                   std::function<void(const GeoPosition&)> onPosition) override;

    /// How long one reading may take.
    static constexpr int kReadingTimeoutMs = 30000;

    static GeoPosition fromInfo(const QGeoPositionInfo& info);

private:
    QGeoPositionInfoSource* makeSource() const;

    SourceFactory m_factory;
};

/// Runs a continuous low-energy discovery and hands over what it heard once per period.
class AgentSubscription final : public StreamSubscription {
public:
    // Everything is connected before the agent starts, so no early signal is lost. The agent and
    // the timer are members and the lambdas capture `this`, so the object must stay at its address
    // while it runs.
    AgentSubscription(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                      std::function<void(const QString&)> onError, std::function<void()> onDone)
        : m_onBatch(std::move(onBatch)) {
        // 0: discover until stopped.
        m_agent.setLowEnergyDiscoveryTimeout(0);
        QObject::connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &m_agent,
                         [this](const QBluetoothDeviceInfo& info) { heard(info); });
        // News about a device already found arrives through this signal. The changed fields are
        // ignored because `heard()` rebuilds the whole entry anyway.
        QObject::connect(
            &m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, &m_agent,
            [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { heard(info); });
        QObject::connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &m_agent,
                         [this, onError = std::move(onError)](QBluetoothDeviceDiscoveryAgent::Error) {
                             onError(m_agent.errorString());
                         });
        // When discovery ends by itself, the timer is stopped first, so no further batch follows
        // `onDone`.
        QObject::connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::finished, &m_agent,
                         [this, onDone = std::move(onDone)] {
                             m_period.stop();
                             onDone();
                         });
        QObject::connect(&m_period, &QTimer::timeout, &m_agent, [this] { flush(); });
        // From here on `flush()` runs every `kPeriodMs`, independent of how often devices are
        // heard.
        m_period.start(IBleScanner::kPeriodMs);
        m_agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    }

    // Both are stopped before any member goes: `m_onBatch` is declared last and so destroyed
    // first, and a timer still running could otherwise call it.
    ~AgentSubscription() override {
        m_period.stop();
        m_agent.stop();
    }

private:
    void heard(const QBluetoothDeviceInfo& info) {
        BleAdvertisement advertisement;
        advertisement.address = info.address().isNull() ? QString() : info.address().toString();
        // 0 is the value Qt reports when no signal strength was set, so it is not taken for a
        // measurement. A reading of -60 is copied; a 0 leaves the field at its default.
        if (info.rssi() != 0)
            advertisement.rssi = info.rssi();
        const QMultiHash<quint16, QByteArray> data = info.manufacturerData();
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            advertisement.manufacturerData.insert(it.key(), it.value());
        // Some platforms hide the Bluetooth address and identify a device by a UUID instead.
        // Without this fallback all such devices would share the empty key and overwrite one
        // another.
        const QString key =
            advertisement.address.isEmpty() ? info.deviceUuid().toString() : advertisement.address;
        // A later report replaces the earlier one: a device heard five times in a period appears
        // once in the batch, with its latest data.
        m_heard.insert(key, advertisement);
    }

    // Hands over one entry per device heard since the last call, in no particular order. A period
    // in which nothing was heard still delivers an empty batch.
    void flush() {
        const QList<BleAdvertisement> batch = m_heard.values();
        // Cleared before the callback, so anything heard while it runs counts for the next period
        // instead of being lost.
        m_heard.clear();
        m_onBatch(batch);
    }

    QBluetoothDeviceDiscoveryAgent m_agent;
    QTimer m_period;
    QHash<QString, BleAdvertisement> m_heard;
    std::function<void(const QList<BleAdvertisement>&)> m_onBatch;
};

/// The scanner over the system's Bluetooth stack.
class QtBleScanner final : public IBleScanner {
public:
    QCoro::Task<> initialize() override;
    std::unique_ptr<StreamSubscription> scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                                             std::function<void(const QString&)> onError,
                                             std::function<void()> onDone) override;
};

QtPositionService::QtPositionService(SourceFactory factory)
    : m_factory(std::move(factory)) {}

QtPositionService::~QtPositionService() = default;

// The caller owns the result and must check it for null: a given factory may return none, and so
// may Qt when no positioning backend is available.
QGeoPositionInfoSource* QtPositionService::makeSource() const {
    if (m_factory)
        return m_factory();
    return QGeoPositionInfoSource::createDefaultSource(nullptr);
}

// Converts one backend reading. Parts the backend did not supply keep the defaults of
// `GeoPosition` or are empty, so an invalid coordinate leaves latitude and longitude untouched
// while accuracy, speed and heading are still filled in.
GeoPosition QtPositionService::fromInfo(const QGeoPositionInfo& info) {
    GeoPosition position;
    const QGeoCoordinate c = info.coordinate();
    if (c.isValid()) {
        position.latitude = c.latitude();
        position.longitude = c.longitude();
        // A two-dimensional coordinate has no altitude. Checking the type keeps its NaN out of the
        // result.
        if (c.type() == QGeoCoordinate::Coordinate3D && !std::isnan(c.altitude()))
            position.altitude = c.altitude();
    }
    position.accuracy = attribute(info, QGeoPositionInfo::HorizontalAccuracy);
    position.speed = attribute(info, QGeoPositionInfo::GroundSpeed);
    position.heading = attribute(info, QGeoPositionInfo::Direction);
    return position;
}

// Makes a source just for this question and drops it on return. It is false both without a source
// and with one that supports no positioning method.
QCoro::Task<bool> QtPositionService::serviceEnabled() {
    const std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

// The error is read from a newly made source, so this sees a refusal reported at creation, not one
// met by a running stream. Having no source at all is no refusal and gives `WhileInUse`;
// `serviceEnabled()` covers that case.
QCoro::Task<LocationPermission> QtPositionService::checkPermission() {
    const std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    if (source && source->error() == QGeoPositionInfoSource::AccessError)
        co_return LocationPermission::Denied;
    co_return LocationPermission::WhileInUse;
}

// There is nobody to ask, so a request just repeats the check.
QCoro::Task<LocationPermission> QtPositionService::requestPermission() {
    co_return co_await checkPermission();
}

// Turns the source's signals into one awaited answer: a valid position becomes the future's
// result, and an error finishes the future without one. The source lives in the coroutine's frame,
// so it stays alive while the reading is pending and is deleted when the coroutine ends.
QCoro::Task<std::optional<GeoPosition>> QtPositionService::currentPosition() {
    std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    if (!source)
        co_return std::nullopt;
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    auto promise = std::make_shared<QPromise<GeoPosition>>();
    QFuture<GeoPosition> answer = promise->future();
    promise->start();
    // Shared by both handlers: the first valid position or error settles the reading, and whatever
    // signals follow are ignored.
    auto finished = std::make_shared<bool>(false);
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [promise, finished](const QGeoPositionInfo& info) {
                         // An invalid update does not settle the reading; it goes on waiting for a
                         // usable one or an error.
                         if (*finished || !info.isValid())
                             return;
                         *finished = true;
                         promise->addResult(fromInfo(info));
                         promise->finish();
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                     [promise, finished](QGeoPositionInfoSource::Error error) {
                         if (*finished)
                             return;
                         *finished = true;
                         devices::log(QStringLiteral("No position could be read: error ") +
                                          QString::number(error),
                                      kCaller, false);
                         promise->finish();
                     });
    // Asked for after both handlers are connected, so even an answer given straight away is
    // caught. If no position arrives within the 30000 ms, Qt reports a timeout through the error
    // signal, which ends the wait.
    source->requestUpdate(kReadingTimeoutMs);
    co_await answer;
    // The future was finished by the error handler. Calling `result()` without a result would be
    // invalid, so the count is checked first.
    if (answer.resultCount() == 0)
        co_return std::nullopt;
    co_return answer.result();
}

std::unique_ptr<StreamSubscription>
QtPositionService::positionStream(bool highAccuracy, double distanceFilter,
                                  std::function<void(const GeoPosition&)> onPosition) {
    std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    if (!source)
        return nullptr;
    source->setPreferredPositioningMethods(highAccuracy ? QGeoPositionInfoSource::SatellitePositioningMethods
                                                        : QGeoPositionInfoSource::AllPositioningMethods);
    // Shared because the filter changes as it accepts positions, while a lambda's own copies are
    // const. It lives as long as the connection that holds it.
    auto filter = std::make_shared<DistanceFilter>(distanceFilter);
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [filter, onPosition = std::move(onPosition)](const QGeoPositionInfo& info) {
                         const GeoPosition position = fromInfo(info);
                         if (filter->accept(position))
                             onPosition(position);
                     });
    // An error is logged and nothing more: the subscription stays open and the caller is not told.
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                     [](QGeoPositionInfoSource::Error error) {
                         devices::log(QStringLiteral("Position stream error ") + QString::number(error),
                                      kCaller, false);
                     });
    source->startUpdates();
    // The subscription takes over the source, so dropping it is what ends the stream.
    return std::make_unique<SourceSubscription>(std::move(source));
}

// Checks for an adapter first, then for low-energy support. Either exception reaches the caller
// when it awaits the task.
QCoro::Task<> QtBleScanner::initialize() {
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        throw std::runtime_error("No Bluetooth adapter is available");
    // The supported methods are a set of flags, so the low-energy bit is tested by itself; an
    // adapter that offers classic discovery as well still passes.
    if (!(QBluetoothDeviceDiscoveryAgent::supportedDiscoveryMethods() &
          QBluetoothDeviceDiscoveryAgent::LowEnergyMethod))
        throw std::runtime_error("The Bluetooth adapter cannot scan for low-energy devices");
    co_return;
}

// Discovery starts within this call. Nothing from `initialize()` is checked again here, so
// problems surface through `onError`.
std::unique_ptr<StreamSubscription>
QtBleScanner::scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
                   std::function<void(const QString&)> onError, std::function<void()> onDone) {
    return std::make_unique<AgentSubscription>(std::move(onBatch), std::move(onError), std::move(onDone));
}

} // namespace

// The object Qt creates when the library is loaded as a plugin. `Q_INTERFACES` is what lets the
// program's `qobject_cast` find `IDeviceLibrary`, and the identifier in the metadata is the one
// the interface is declared with. Since the class is defined in a source file, the generated
// `.moc` has to be included at the end.
class DeviceLibraryPlugin final : public QObject, public IDeviceLibrary {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VYN_DEVICE_LIBRARY_IID)
    Q_INTERFACES(vyn::IDeviceLibrary)
public:
    // Replaces the sink for the whole library; an empty one silences it.
    void setLog(LogSink log) override { devices::logSink() = std::move(log); }
    std::unique_ptr<IPositionService> createPositionService(SourceFactory factory) override {
        // An empty factory is passed on as it is, and `makeSource()` then falls back to the
        // system's default source.
        return std::make_unique<QtPositionService>(std::move(factory));
    }
    std::unique_ptr<IBleScanner> createBleScanner() override { return std::make_unique<QtBleScanner>(); }
    std::unique_ptr<ISoundPlayer> createSoundPlayer() override { return devices::makeSoundPlayer(); }
    std::unique_ptr<ICameraComponent>
    createCameraComponent(std::function<QString()> newPicturePath) override {
        return devices::makeCameraComponent(std::move(newPicturePath));
    }
    std::unique_ptr<MediaVideoPlayer> createVideoPlayer(const QUrl& url) override {
        return devices::makeVideoPlayer(url);
    }
    const IBarcodeReader& barcodeReader() override { return devices::barcodeReader(); }
    const MqttClientCalls& mqttClient() override { return devices::mqttClientCalls(); }
};

} // namespace vyn

#include "device_module.moc"
