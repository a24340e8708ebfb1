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

class QObject;

namespace vyn {

class TimerHandle;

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

/// The tiles of every map: a memory cache bounded in bytes over a private disk cache under the
/// program's folder (bounded in bytes, its tiles fetched again once a week old), filled from the
/// network. Reading, decoding and writing happen off the user-interface thread; a tile's picture is at
/// most `kMaxTileSide` pixels square. A tile that could not be had is asked for again after a pause
/// that grows with each failure.
class MapTileCache {
public:
    static constexpr qint64 kDefaultMemoryBytes = 64 * 1024 * 1024;
    static constexpr qint64 kDefaultDiskBytes = 256 * 1024 * 1024;
    /// A tile on disk older than this is fetched again (and still shown while the network fails).
    static constexpr qint64 kDiskMaxAgeMs = 7LL * 24 * 3600 * 1000;
    static constexpr int kTimeoutMs = 20000;
    /// The largest tile, in bytes on the wire and in pixels along a side.
    static constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxTileSide = 1024;
    /// The pause before a failed tile is asked for again, doubling with each failure up to the most.
    static constexpr qint64 kFirstRetryMs = 5000;
    static constexpr qint64 kMaxRetryMs = 5 * 60 * 1000;
    /// The fetches of one layer on their way at once: a layer whose server does not answer keeps the
    /// other connections to its host (six at most) free for the other layers there.
    static constexpr int kFetchesPerLayer = 3;
    /// The failed tiles remembered (for their pause) beyond which those whose pause is over are forgotten.
    static constexpr int kMaxFailuresKept = 512;

    /// The shared cache, its disk folder "tiles" under the program's root folder.
    static MapTileCache& instance();

    explicit MapTileCache(QString folder);
    ~MapTileCache();

    /// The tile at `address` of `layer` (its address template) from memory; otherwise null, and it is
    /// read from disk or fetched (once fewer than `kFetchesPerLayer` of the layer are on their way; the
    /// end of one of them tells the listeners to ask again).
    QImage tile(const QString& address, const QString& layer = {});
    /// Whether `address` is in memory.
    bool holds(const QString& address) const { return m_memory.contains(address); }

    /// Called with the address of every tile that arrived or may be asked for again; the answer
    /// removes the listener.
    int listen(std::function<void(const QString&)> listener);
    void unlisten(int id);

    void setMemoryLimit(qint64 bytes) { m_memory.setMaxCost(bytes); }
    int memoryCount() const { return m_memory.count(); }
    qint64 memoryBytes() const { return m_memory.totalCost(); }
    void setDiskLimit(qint64 bytes) { m_diskLimit = bytes; }
    /// How long a tile request may take (`kTimeoutMs` unless set).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void clearMemory() {
        m_memory.clear();
        m_failed.clear();
    }
    /// The reads and fetches under way.
    int pendingCount() const { return int(m_pending.size()); }
    /// The failed tiles remembered for their pause.
    int failedCount() const { return int(m_failed.size()); }
    /// The fetches started since the cache was made.
    int fetches() const { return m_fetches; }
    const QString& folder() const { return m_folder; }
    /// The value of the "User-Agent" header of every tile request: the setting "mapUserAgent", else
    /// the program's own.
    static QByteArray userAgent();
    /// The file a tile is kept in.
    QString diskPath(const QString& address) const;
    /// Removes the oldest tiles on disk until they fit the disk limit; answers the bytes left.
    static qint64 trimDisk(const QString& folder, qint64 limit);

private:
    struct Failure {
        int count = 0;
        qint64 retryAt = 0;
    };
    void load(const QString& address, const QString& layer);
    /// Fetches `address`; false, and nothing sent, while `layer` has all its fetches on their way.
    bool fetch(const QString& address, const QString& layer, bool staleOnDisk);
    void forgetPastFailures();
    void arrived(const QString& address, const QImage& image);
    void failed(const QString& address, const QString& reason);
    void notify(const QString& address);
    QObject* context();

    QString m_folder;
    QCache<QString, QImage> m_memory{kDefaultMemoryBytes};
    QSet<QString> m_pending;
    QHash<QString, int> m_layerFetches;
    QHash<QString, Failure> m_failed;
    qint64 m_diskLimit = kDefaultDiskBytes;
    int m_timeoutMs = kTimeoutMs;
    int m_writesSinceTrim = 0;
    bool m_folderReady = false;
    /// The HTTP client of the fetches (the network library's).
    std::unique_ptr<QObject> m_network;
    /// Receives what the workers hand back; it goes first, so nothing arrives for a cache that is gone.
    std::unique_ptr<QObject> m_context;
    std::map<int, std::function<void(const QString&)>> m_listeners;
    std::map<QString, std::unique_ptr<TimerHandle>> m_retryTimers;
    int m_nextListener = 1;
    int m_fetches = 0;
};

} // namespace vyn
