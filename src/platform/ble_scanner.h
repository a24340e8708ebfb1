#pragma once

#include "platform/device_services.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

/// What one Bluetooth Low Energy advertiser sent during a scan period.
struct BleAdvertisement {
    /// The device address ("AA:BB:CC:DD:EE:FF"); empty when the system hides it.
    QString address;
    /// The received signal strength in dBm, when known.
    std::optional<int> rssi;
    /// The manufacturer-specific data by company identifier, without the identifier itself.
    QHash<quint16, QByteArray> manufacturerData;
};

/// Listens to Bluetooth Low Energy advertisements.
class IBleScanner {
public:
    virtual ~IBleScanner() = default;
    /// Prepares the radio; fails (throws) when there is no usable adapter.
    virtual QCoro::Task<> initialize() = 0;
    /// Scans until the subscription is dropped: `onBatch` once per scan period with the advertisements
    /// heard in it (an empty list when none was), `onError` for a failure of the scan, `onDone` when the
    /// scan ended by itself.
    virtual std::unique_ptr<StreamSubscription>
    scan(std::function<void(const QList<BleAdvertisement>&)> onBatch,
         std::function<void(const QString&)> onError, std::function<void()> onDone) = 0;

    /// The scan period: how long advertisements are gathered for one batch.
    static constexpr int kPeriodMs = 1000;
};

} // namespace vyn
