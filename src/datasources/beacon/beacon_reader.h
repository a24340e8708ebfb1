#pragma once

#include "datasources/beacon/ibeacon.h"
#include "datasources/datasource/device_reader.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>

#include <memory>
#include <optional>

template <class T> class QPromise;

namespace vyn {

class StreamSubscription;
struct BleAdvertisement;

/// Hears each ranging batch: the beacons in range during one scan period.
class IBeaconListener {
public:
    virtual ~IBeaconListener() = default;
    virtual void onBeaconData(const QList<Beacon>& beacons) = 0;
};

/// The program's one beacon scanner: prepared once, it ranges its regions while anybody listens and
/// hands every batch to each listener.
class BeaconReader final : public DeviceReader<BeaconReader, IBeaconListener> {
public:
    /// Adds `listener` once, then starts ranging (every time) once the scanner is ready.
    void registerListener(IBeaconListener* listener);
    /// Removes `listener`; the last one to leave stops ranging.
    void removeListener(IBeaconListener* listener);

    const QList<BeaconRegion>& regions() const { return m_regions; }
    /// None while the scanner is not prepared yet.
    std::optional<bool> ready() const { return m_ready; }
    bool ranging() const { return m_subscription != nullptr; }

    BeaconReader();
    ~BeaconReader();

private:
    friend class DeviceReader<BeaconReader, IBeaconListener>;
    void released();
    QCoro::Task<bool> whenReady();
    QCoro::Task<> prepare(std::shared_ptr<QPromise<bool>> done);
    QCoro::Task<> startScanner();
    void stopScanner();
    void onBatch(const QList<BleAdvertisement>& advertisements);

    QList<BeaconRegion> m_regions;
    std::unique_ptr<StreamSubscription> m_subscription;
    std::optional<bool> m_ready;
    QFuture<bool> m_preparation;
};

} // namespace vyn
