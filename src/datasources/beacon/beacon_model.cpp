/*
 * Turns batches of ranged beacons into the rows of a data source. deserialize() sets up the major,
 * minor and distance filters, and start() registers the model with the shared BeaconReader, which
 * then calls onBeaconData() with each batch. That method filters and sorts the beacons, builds
 * rows through rowOf() and publishes them with onSuccess(). Two hashes keyed by MAC address,
 * filled by rowOf() and pruned by expireSightings(), carry sighting times from batch to batch.
 */
#include "datasources/beacon/beacon_model.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/integer_observable.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>
#include <exception>

namespace vyn {

namespace {

// Gives nothing for a null slot or a value of another kind; a real 5.0 is not converted.
// onBeaconData() takes nothing to mean no filter.
std::optional<qint64> intOf(const std::shared_ptr<IntegerObservable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isInt() ? std::optional(v.toInt()) : std::nullopt;
}

} // namespace

WidgetModel::Ptr BeaconModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<BeaconModel>(QStringLiteral("beacon.Model"), parent, element);
}

// The reader is given a raw pointer to this model, so the model must leave before it is destroyed,
// even if stop() and dispose() never ran.
BeaconModel::~BeaconModel() {
    if (BeaconReader* reader = BeaconReader::existing())
        reader->removeListener(this);
}

void BeaconModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_major, QStringLiteral("major"), Xml::get(node, QStringLiteral("major")),
                 {.listen = false});
    setAttribute(m_minor, QStringLiteral("minor"), Xml::get(node, QStringLiteral("minor")),
                 {.listen = false});
    // Bound like major and minor; each value, written or bound, is read as a whole number. The setter
    // reads the values a binding brings; a written one is read here, as the observable takes it as it is.
    std::optional<QString> distance = Xml::get(node, QStringLiteral("distance"));
    // Text that does not read as a whole number goes on unchanged, so a binding expression reaches
    // setAttribute() intact.
    if (distance) {
        if (const auto whole = S::toInt(Value(*distance)))
            distance = QString::number(*whole);
    }
    setAttribute(m_distance, QStringLiteral("distance"), distance,
                 {.listen = false, .setter = [](const Value& v) {
                      const auto n = S::toInt(v);
                      return n ? Value(*n) : Value();
                  }});
}

std::optional<qint64> BeaconModel::major() const {
    return intOf(m_major);
}

std::optional<qint64> BeaconModel::minor() const {
    return intOf(m_minor);
}

std::optional<qint64> BeaconModel::distance() const {
    return intOf(m_distance);
}

// True means the model is registered. The reader prepares its scanner in a coroutine that is not
// awaited here, so ranging may begin later or not at all.
QCoro::Task<bool> BeaconModel::start(StartArgs) {
    const auto self = shared_from_this();
    std::optional<QString> failure;
    try {
        BeaconReader::instance().registerListener(this);
    } catch (const std::exception& e) {
        // Kept for later because C++ allows no co_await inside a catch block.
        failure = QString::fromUtf8(e.what());
    }
    if (failure)
        co_return co_await onFail(Data(), 500, failure);
    co_return true;
}

QCoro::Task<bool> BeaconModel::stop() {
    const auto self = shared_from_this();
    std::optional<QString> failure;
    try {
        if (BeaconReader* reader = BeaconReader::existing())
            reader->removeListener(this);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A failure is reported but does not cut the stop short: the base class is still stopped.
    if (failure)
        co_await onFail(Data(), 500, failure);
    co_await DataSourceModel::stop();
    co_return true;
}

void BeaconModel::dispose() {
    if (BeaconReader* reader = BeaconReader::existing())
        reader->removeListener(this);
    DataSourceModel::dispose();
}

void BeaconModel::expireSightings(qint64 now) {
    if (m_firstSeen.isEmpty() && m_lastSeen.isEmpty())
        return;
    QStringList expired;
    // An entry stays at exactly 15000 ms and goes at 15001 ms. Keys are collected first because
    // removing from a QHash during the loop would invalidate its iterator.
    for (auto it = m_lastSeen.cbegin(); it != m_lastSeen.cend(); ++it)
        if (now - it.value() > kSightingExpiryMs)
            expired.append(it.key());
    for (const QString& mac : expired) {
        m_firstSeen.remove(mac);
        m_lastSeen.remove(mac);
    }
}

Value BeaconModel::rowOf(const Beacon& beacon, qint64 now) {
    qint64 age = 0;
    if (beacon.macAddress) {
        const QString& mac = *beacon.macAddress;
        if (!m_firstSeen.contains(mac))
            m_firstSeen.insert(mac, now);
        m_lastSeen.insert(mac, now);
        // The last sighting was just set to now, so this is the time since the first one: first
        // seen at 1000, heard again at 4000, gives 3000. Without a MAC address the age stays 0.
        age = m_lastSeen.value(mac) - m_firstSeen.value(mac);
    }
    const Proximity proximity = beacon.proximity.value_or(IBeacon::proximityOf(beacon.distance));
    return Value::map({
        {QStringLiteral("id"), Value(beacon.proximityUuid)},
        {QStringLiteral("epoch"), Value(QString::number(now))},
        {QStringLiteral("age"), Value(QString::number(age))},
        {QStringLiteral("macaddress"), beacon.macAddress ? Value(*beacon.macAddress) : Value()},
        {QStringLiteral("rssi"), Value(QString::number(beacon.rssi))},
        {QStringLiteral("power"),
         Value(beacon.txPower ? QString::number(*beacon.txPower) : QStringLiteral("0.0"))},
        {QStringLiteral("minor"), Value(QString::number(beacon.minor))},
        {QStringLiteral("major"), Value(QString::number(beacon.major))},
        {QStringLiteral("distance"), Value(S::realToText(beacon.distance))},
        {QStringLiteral("proximity"), Value(QStringLiteral("Proximity.") + IBeacon::name(proximity))},
    });
}

void BeaconModel::onBeaconData(const QList<Beacon>& batch) {
    // A disabled model drops the batch before the sightings or the last count change.
    if (!enabled())
        return;
    const qint64 now = Clock::instance().nowMillis();
    // A run of empty batches publishes nothing after the first.
    if (m_lastBatchCount == 0 && batch.isEmpty()) {
        expireSightings(now);
        return;
    }
    // Counted before filtering: three beacons that all fail the filter still publish an empty
    // result, whereas an empty batch following an empty one does not.
    m_lastBatchCount = batch.size();
    Log::debug(QStringLiteral("BEACON Scanner -> Found ") + QString::number(batch.size()) +
               QStringLiteral(" beacons"));

    QList<Beacon> beacons = batch;
    const auto wantedMajor = major();
    const auto wantedMinor = minor();
    const auto maxDistance = distance();
    if (wantedMajor || wantedMinor || maxDistance) {
        beacons.removeIf([&](const Beacon& b) {
            // A limit of 2 keeps a beacon at 2.0 and drops one at 2.01. A distance of 0, meaning
            // no estimate, passes a limit of 2 as well.
            return (wantedMajor && *wantedMajor != b.major) || (wantedMinor && *wantedMinor != b.minor) ||
                   (maxDistance && b.distance > double(*maxDistance));
        });
    }
    if (beacons.size() > 1)
        std::stable_sort(beacons.begin(), beacons.end(),
                         [](const Beacon& a, const Beacon& b) { return a.distance < b.distance; });
    Log::debug(QStringLiteral("BEACON Scanner -> ") + QString::number(beacons.size()) +
               QStringLiteral(" beacons matching your criteria"));

    Data rows;
    for (const Beacon& beacon : beacons)
        rows.add(rowOf(beacon, now));
    expireSightings(now);
    onSuccess(rows);
}

} // namespace vyn
