#pragma once

#include "platform/device_services.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

/// One position as the position service reports it; what the service does not know stays absent.
/// Distances in metres, speeds in metres per second, the heading in degrees.
struct GeoPosition {
    std::optional<double> accuracy;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<double> speed;
    std::optional<double> speedAccuracy;
    std::optional<double> heading;

    /// A position with its coordinates only.
    static GeoPosition at(double latitude, double longitude) {
        GeoPosition position;
        position.latitude = latitude;
        position.longitude = longitude;
        return position;
    }
};

enum class LocationPermission { Denied, DeniedForever, WhileInUse, Always };

/// The device's position: whether it can be had, the permission to have it, one reading, a stream.
class IPositionService {
public:
    virtual ~IPositionService() = default;
    /// Whether the system's location services are on.
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    /// Asks the user once; answers the permission that results.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    /// One reading at the best accuracy the service offers; none when no position could be read.
    virtual QCoro::Task<std::optional<GeoPosition>> currentPosition() = 0;
    /// Streams positions until the subscription is dropped. A position is delivered only when it lies
    /// at least `distanceFilter` metres from the last one delivered (0: every position).
    virtual std::unique_ptr<StreamSubscription>
    positionStream(bool highAccuracy, double distanceFilter,
                   std::function<void(const GeoPosition&)> onPosition) = 0;
};

/// Passes a position on only after it moved at least `metres` from the last one passed (the first one
/// always passes; one without coordinates never does).
class DistanceFilter {
public:
    explicit DistanceFilter(double metres)
        : m_metres(metres) {}
    bool accept(const GeoPosition& position);

    /// The great-circle distance in metres between two coordinates given in degrees.
    static double distance(double latitude1, double longitude1, double latitude2, double longitude2);

private:
    double m_metres;
    std::optional<std::pair<double, double>> m_last;
};

} // namespace vyn
