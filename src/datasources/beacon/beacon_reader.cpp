/*
 * Runs one beacon scan on behalf of all registered listeners. Registering starts a coroutine that
 * waits for the scanner's one-time preparation and then opens the subscription; each scan result
 * passes through onBatch(), which parses it, keeps beacons of the known regions and hands them on.
 * The subscription doubles as the state: while it is held the reader is ranging, and resetting it
 * ends that.
 */
#include "datasources/beacon/beacon_reader.h"

#include "datasources/datasource/data_source_services.h"
#include "helper/log.h"
#include "platform/ble_scanner.h"
#include "platform/platform_services.h"

#include <QCoroFuture>
#include <QPromise>

#include <algorithm>
#include <exception>

namespace vyn {

namespace {

QList<BeaconRegion> regionsOfThisPlatform() {
    BeaconRegion region;
    if (PlatformServices::deviceInfo().platformName() == QLatin1String("ios")) {
        region.identifier = QStringLiteral("Apple Airlocate");
        region.proximityUuid = QStringLiteral("E2C56DB5-DFFB-48D2-B060-D0F5A71096E0");
    } else {
        // No UUID: every beacon is ranged.
        region.identifier = QStringLiteral("com.beacon");
    }
    return {region};
}

} // namespace

BeaconReader::BeaconReader() = default;
BeaconReader::~BeaconReader() = default;

void BeaconReader::released() {
    m_subscription.reset();
}

void BeaconReader::registerListener(IBeaconListener* listener) {
    addListener(listener);
    startScanner();
}

void BeaconReader::removeListener(IBeaconListener* listener) {
    // The model calls this from stop(), dispose() and its destructor, so the same listener may be
    // removed repeatedly. The scanner stops only when a listener was dropped and none is left.
    if (dropListener(listener) && !hasListeners())
        stopScanner();
}

QCoro::Task<bool> BeaconReader::whenReady() {
    const auto self = shared_from_this();
    if (!m_preparation.isValid()) {
        auto done = std::make_shared<QPromise<bool>>();
        done->start();
        // Stored before prepare() runs, so that callers arriving during the preparation wait on
        // the same future. It is not cleared afterwards, so a failed preparation is not retried by
        // this reader.
        m_preparation = done->future();
        prepare(done);
    }
    QFuture<bool> preparation = m_preparation;
    if (!preparation.isFinished())
        co_await preparation;
    // A promise destroyed without a result leaves a finished but empty future, on which result()
    // must not be called; that counts as not ready.
    co_return preparation.resultCount() > 0 && preparation.result();
}

QCoro::Task<> BeaconReader::prepare(std::shared_ptr<QPromise<bool>> done) {
    const auto self = shared_from_this();
    bool ready = false;
    try {
        co_await DeviceServices::bleScanner().initialize();
        m_regions = regionsOfThisPlatform();
        ready = true;
    } catch (const std::exception& e) {
        DataSourceServices::instance().toast(
            QStringLiteral("Beacons detection is not supported on this platform"));
        Log::error(QStringLiteral("Error initializing beacon scanner. Error is ") +
                   QString::fromUtf8(e.what()));
    }
    // Set before the promise finishes, so resumed waiters already find the state and the regions
    // in place.
    m_ready = ready;
    done->addResult(ready);
    done->finish();
}

QCoro::Task<> BeaconReader::startScanner() {
    const auto self = shared_from_this();
    Log::debug(QStringLiteral("BEACON Scanner-> Starting"));
    const bool ready = co_await whenReady();
    // Everybody may have left while the scanner was prepared: ranging started now would run with
    // nobody to stop it.
    if (!ready || m_subscription || !hasListeners())
        co_return;
    // The reader owns the subscription; a strong pointer in its callback could form a cycle that
    // keeps both alive.
    const std::weak_ptr<BeaconReader> weak = self;
    m_subscription = DeviceServices::bleScanner().scan(
        [weak](const QList<BleAdvertisement>& advertisements) {
            if (const auto reader = weak.lock())
                reader->onBatch(advertisements);
        },
        [](const QString& error) { Log::debug(QStringLiteral("BEACON Scanner -> Error is ") + error); },
        [] { Log::debug(QStringLiteral("BEACON Scanner -> Done")); });
}

void BeaconReader::stopScanner() {
    Log::debug(QStringLiteral("BEACON Scanner -> Stopping"));
    m_subscription.reset();
}

void BeaconReader::onBatch(const QList<BleAdvertisement>& advertisements) {
    const auto self = shared_from_this();
    QList<Beacon> beacons;
    for (const BleAdvertisement& advertisement : advertisements) {
        const std::optional<Beacon> beacon = IBeacon::parse(advertisement);
        if (!beacon)
            continue;
        if (std::any_of(m_regions.begin(), m_regions.end(),
                        [&](const BeaconRegion& region) { return region.contains(*beacon); }))
            beacons.append(*beacon);
    }
    // Empty batches are passed on too; the model relies on them to publish that no beacons remain
    // and to expire sightings.
    forEachListener([&beacons](IBeaconListener* listener) { listener->onBeaconData(beacons); });
}

} // namespace vyn
