#pragma once

#include "datasources/beacon/beacon_reader.h"
#include "datasources/datasource/data_source_model.h"

#include <QHash>

namespace vyn {

class IntegerObservable;

/// The BEACON element: from its start to its stop it publishes each ranging batch as rows, nearest
/// beacon first, filtered by major, minor and distance, each stamped with how long it has been in sight.
class BeaconModel final : public DataSourceModel, public IBeaconListener {
public:
    /// A beacon unheard for longer than this starts a new sighting.
    static constexpr qint64 kSightingExpiryMs = 15000;

    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;
    ~BeaconModel() override;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<bool> stop() override;
    void dispose() override;

    void onBeaconData(const QList<Beacon>& beacons) override;

    std::optional<qint64> major() const;
    std::optional<qint64> minor() const;
    std::optional<qint64> distance() const;

private:
    void expireSightings(qint64 now);
    Value rowOf(const Beacon& beacon, qint64 now);

    std::shared_ptr<IntegerObservable> m_major;
    std::shared_ptr<IntegerObservable> m_minor;
    std::shared_ptr<IntegerObservable> m_distance;
    QHash<QString, qint64> m_firstSeen;
    QHash<QString, qint64> m_lastSeen;
    qsizetype m_lastBatchCount = 0;
};

} // namespace vyn
