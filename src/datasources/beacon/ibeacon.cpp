/*
 * Decodes iBeacon records from Bluetooth advertisements and judges how far away the sender is.
 * parse() checks the record, reads its fields and fills in the distance through
 * estimateDistance(); proximityOf() and name() turn a distance into a class and its text.
 */
#include "datasources/beacon/ibeacon.h"

#include "platform/ble_scanner.h"

#include <QUuid>

#include <cmath>

namespace vyn {

namespace {

// The iBeacon record after the company identifier: type 0x02, length 0x15 (21), the proximity UUID
// (16 bytes), major and minor (2 bytes each, big-endian) and the signed power at one metre.
constexpr int kRecordLength = 23;

// The casts to quint8 stop bytes from 0x80 up being sign-extended where char is signed. Bytes 0x01
// 0x02 give 258. The caller ensures that at + 1 is in range.
qint64 bigEndian16(const QByteArray& bytes, int at) {
    return (qint64(quint8(bytes[at])) << 8) | quint8(bytes[at + 1]);
}

} // namespace

bool BeaconRegion::contains(const Beacon& beacon) const {
    if (proximityUuid && proximityUuid->compare(beacon.proximityUuid, Qt::CaseInsensitive) != 0)
        return false;
    if (major && *major != beacon.major)
        return false;
    return !minor || *minor == beacon.minor;
}

std::optional<Beacon> IBeacon::parse(const BleAdvertisement& advertisement) {
    const auto it = advertisement.manufacturerData.constFind(kCompanyId);
    if (it == advertisement.manufacturerData.constEnd())
        return std::nullopt;
    const QByteArray& data = *it;
    // The size is tested first, as it covers the reads up to byte 22 below. Longer data is
    // accepted and the rest ignored.
    if (data.size() < kRecordLength || quint8(data[0]) != 0x02 || quint8(data[1]) != 0x15)
        return std::nullopt;
    Beacon beacon;
    beacon.proximityUuid =
        QUuid::fromRfc4122(QByteArrayView(data).sliced(2, 16)).toString(QUuid::WithoutBraces).toUpper();
    if (!advertisement.address.isEmpty())
        beacon.macAddress = advertisement.address;
    beacon.major = bigEndian16(data, 18);
    beacon.minor = bigEndian16(data, 20);
    // The byte is signed: 0xC5 is 197 unsigned and reads as -59.
    beacon.txPower = qint64(qint8(data[22]));
    beacon.rssi = advertisement.rssi.value_or(0);
    beacon.distance = estimateDistance(advertisement.rssi, beacon.txPower);
    return beacon;
}

double IBeacon::estimateDistance(std::optional<qint64> rssi, std::optional<qint64> txPower) {
    if (!rssi || !txPower || *rssi == 0 || *txPower == 0)
        return 0;
    // Free space: the power falls with the square of the distance, 20 dB per tenfold distance.
    const double metres = std::pow(10.0, double(*txPower - *rssi) / 20.0);
    // Rounded to centimetres. Power -59 with rssi -79 gives 10 to the power 20/20, so 10 metres;
    // rssi -65 gives about 2.
    return std::round(metres * 100.0) / 100.0;
}

Proximity IBeacon::proximityOf(double distance) {
    // Tested first, or a beacon without an estimate would count as immediate.
    if (distance == 0)
        return Proximity::unknown;
    if (distance <= 0.5)
        return Proximity::immediate;
    if (distance < 3)
        return Proximity::near;
    return Proximity::far;
}

QString IBeacon::name(Proximity proximity) {
    switch (proximity) {
    case Proximity::immediate:
        return QStringLiteral("immediate");
    case Proximity::near:
        return QStringLiteral("near");
    case Proximity::far:
        return QStringLiteral("far");
    case Proximity::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace vyn
