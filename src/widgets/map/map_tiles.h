#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vyn {

/// A point on the earth.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint&) const = default;
};

/// Where a map looks: its centre and its zoom (fractional; tiles are drawn at the whole zoom below).
struct MapCamera {
    GeoPoint centre;
    double zoom = 1;
};

/// The spherical Mercator projection of square 256-pixel tiles.
class MapProjection {
public:
    static constexpr double kTileSize = 256;
    static constexpr double kMaxLatitude = 85.0511287798066;

    /// The point in world pixels at `zoom` (the world is 256 × 2^zoom pixels square).
    static QPointF toWorld(const GeoPoint& point, double zoom);
    static GeoPoint fromWorld(const QPointF& world, double zoom);
    /// Where `point` shows in a view of `size` looking through `camera`.
    static QPointF toView(const GeoPoint& point, const MapCamera& camera, const QSizeF& size);
    static GeoPoint fromView(const QPointF& at, const MapCamera& camera, const QSizeF& size);
    /// The camera that shows the box around `points` inside `size` less `padding` on every side, at
    /// most at `maxZoom`.
    static MapCamera fit(const std::vector<GeoPoint>& points, const QSizeF& size, double padding,
                         double maxZoom);
    /// The address of tile `x`, `y` at `zoom` from a template with {z}, {x} and {y}.
    static QString tileAddress(const QString& pattern, int zoom, int x, int y);
};

/// The tiles of every map: a bounded memory cache over a disk cache in the program's folder, filled
/// from the network. Each address is fetched once while nothing holds it.
class MapTileCache {
public:
    static constexpr int kDefaultMemoryTiles = 256;

    /// The shared cache, its disk folder "tiles" under the program's root folder.
    static MapTileCache& instance();

    explicit MapTileCache(QString folder);
    ~MapTileCache();

    /// The tile at `address` from memory or disk; otherwise null, and the fetch is started.
    QImage tile(const QString& address);
    /// Whether `address` is in memory.
    bool holds(const QString& address) const { return m_memory.contains(address); }

    /// Called with the address of every tile that arrived; the answer removes the listener.
    int listen(std::function<void(const QString&)> listener);
    void unlisten(int id);

    void setMemoryLimit(int tiles) { m_memory.setMaxCost(tiles); }
    int memoryCount() const { return m_memory.count(); }
    void clearMemory() {
        m_memory.clear();
        m_failed.clear();
    }
    /// The fetches under way.
    int pendingCount() const { return int(m_pending.size()); }
    /// The fetches started since the cache was made.
    int fetches() const { return m_fetches; }
    const QString& folder() const { return m_folder; }
    /// The value of the "User-Agent" header of every tile request (a setting).
    static QByteArray userAgent();

private:
    QString diskPath(const QString& address) const;
    void fetch(const QString& address);

    QString m_folder;
    QCache<QString, QImage> m_memory{kDefaultMemoryTiles};
    QSet<QString> m_pending;
    // Addresses that failed are not asked again until the memory is cleared.
    QSet<QString> m_failed;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::map<int, std::function<void(const QString&)>> m_listeners;
    int m_nextListener = 1;
    int m_fetches = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
