#include "platform/position_service.h"

#include "helper/log.h"

#include <QCoroFuture>
#include <QFuture>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QPromise>

#include <cmath>

namespace vyn {

namespace {

const QString kCaller = QStringLiteral("platform.Position");

/// Ends its backend source's updates when dropped.
class SourceSubscription final : public StreamSubscription {
public:
    explicit SourceSubscription(std::unique_ptr<QGeoPositionInfoSource> source)
        : m_source(std::move(source)) {}
    ~SourceSubscription() override {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

std::optional<double> attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute which) {
    if (!info.hasAttribute(which))
        return std::nullopt;
    const double value = info.attribute(which);
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

} // namespace

bool DistanceFilter::accept(const GeoPosition& position) {
    if (!position.latitude || !position.longitude)
        return false;
    if (m_last && m_metres > 0 &&
        distance(m_last->first, m_last->second, *position.latitude, *position.longitude) < m_metres)
        return false;
    m_last = std::pair(*position.latitude, *position.longitude);
    return true;
}

double DistanceFilter::distance(double latitude1, double longitude1, double latitude2, double longitude2) {
    // The haversine formula on a sphere of the Earth's mean radius: well within a metre at the
    // distances a filter compares.
    constexpr double kEarthRadius = 6371008.8;
    constexpr double kRadians = M_PI / 180.0;
    const double dLat = (latitude2 - latitude1) * kRadians;
    const double dLon = (longitude2 - longitude1) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(latitude1 * kRadians) *
                                                                   std::cos(latitude2 * kRadians) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

QtPositionService::QtPositionService(SourceFactory factory)
    : m_factory(std::move(factory)) {}

QtPositionService::~QtPositionService() = default;

QGeoPositionInfoSource* QtPositionService::makeSource() const {
    if (m_factory)
        return m_factory();
    return QGeoPositionInfoSource::createDefaultSource(nullptr);
}

GeoPosition QtPositionService::fromInfo(const QGeoPositionInfo& info) {
    GeoPosition position;
    const QGeoCoordinate c = info.coordinate();
    if (c.isValid()) {
        position.latitude = c.latitude();
        position.longitude = c.longitude();
        if (c.type() == QGeoCoordinate::Coordinate3D && !std::isnan(c.altitude()))
            position.altitude = c.altitude();
    }
    position.accuracy = attribute(info, QGeoPositionInfo::HorizontalAccuracy);
    position.speed = attribute(info, QGeoPositionInfo::GroundSpeed);
    position.heading = attribute(info, QGeoPositionInfo::Direction);
    return position;
}

QCoro::Task<bool> QtPositionService::serviceEnabled() {
    const std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtPositionService::checkPermission() {
    const std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    if (source && source->error() == QGeoPositionInfoSource::AccessError)
        co_return LocationPermission::Denied;
    co_return LocationPermission::WhileInUse;
}

QCoro::Task<LocationPermission> QtPositionService::requestPermission() {
    co_return co_await checkPermission();
}

QCoro::Task<std::optional<GeoPosition>> QtPositionService::currentPosition() {
    std::unique_ptr<QGeoPositionInfoSource> source(makeSource());
    if (!source)
        co_return std::nullopt;
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    auto promise = std::make_shared<QPromise<GeoPosition>>();
    QFuture<GeoPosition> answer = promise->future();
    promise->start();
    auto finished = std::make_shared<bool>(false);
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [promise, finished](const QGeoPositionInfo& info) {
                         if (*finished || !info.isValid())
                             return;
                         *finished = true;
                         promise->addResult(fromInfo(info));
                         promise->finish();
                     });
    QObject::connect(
        source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
        [promise, finished](QGeoPositionInfoSource::Error error) {
            if (*finished)
                return;
            *finished = true;
            Log::debug(QStringLiteral("No position could be read: error ") + QString::number(error), kCaller);
            promise->finish();
        });
    source->requestUpdate(kReadingTimeoutMs);
    co_await answer;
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
    auto filter = std::make_shared<DistanceFilter>(distanceFilter);
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [filter, onPosition = std::move(onPosition)](const QGeoPositionInfo& info) {
                         const GeoPosition position = fromInfo(info);
                         if (filter->accept(position))
                             onPosition(position);
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                     [](QGeoPositionInfoSource::Error error) {
                         Log::debug(QStringLiteral("Position stream error ") + QString::number(error),
                                    kCaller);
                     });
    source->startUpdates();
    return std::make_unique<SourceSubscription>(std::move(source));
}

} // namespace vyn
