#include "platform/position_service.h"

#include <cmath>

namespace vyn {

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

} // namespace vyn
