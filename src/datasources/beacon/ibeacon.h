#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vyn {

struct BleAdvertisement;

/// How near a ranged beacon is, by class.
enum class Proximity { unknown, immediate, near, far };

/// One iBeacon transmitter as ranging reports it.
struct Beacon {
    /// Upper-case, with dashes.
    QString proximityUuid;
    std::optional<QString> macAddress;
    qint64 major = 0;
    qint64 minor = 0;
    qint64 rssi = 0;
    /// The calibrated signal strength at one metre, as the beacon advertises it.
    std::optional<qint64> txPower;
    /// The distance estimate in metres; 0 when it cannot be estimated.
    double distance = 0;
    /// The class the ranging reported; none leaves it to the distance.
    std::optional<Proximity> proximity;
};

/// A set of beacons to range: those with its proximity UUID, major and minor, each when given.
struct BeaconRegion {
    QString identifier;
    std::optional<QString> proximityUuid;
    std::optional<qint64> major;
    std::optional<qint64> minor;
    bool contains(const Beacon& beacon) const;
};

/// Reading iBeacon advertisements and estimating how far their senders are.
class IBeacon {
public:
    static constexpr quint16 kCompanyId = 0x004C;

    /// The beacon an advertisement announces, or none when it carries no iBeacon record.
    static std::optional<Beacon> parse(const BleAdvertisement& advertisement);
    /// The distance in metres at which a signal sent with `txPower` (dBm at one metre) arrives with
    /// `rssi` (dBm), by the free-space path-loss model; 0 when either is unknown.
    static double estimateDistance(std::optional<qint64> rssi, std::optional<qint64> txPower);
    /// The class of a distance: unknown at 0, immediate up to 0.5, near below 3, far beyond.
    static Proximity proximityOf(double distance);
    static QString name(Proximity proximity);
};

} // namespace vyn
