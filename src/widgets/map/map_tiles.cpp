#include "widgets/map/map_tiles.h"

#include "helper/log.h"
#include "helper/uri.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vyn {

namespace {

/// Tiles larger than this are refused (a tile is a small picture).
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

double worldSize(double zoom) {
    return MapProjection::kTileSize * std::pow(2.0, zoom);
}

} // namespace

QPointF MapProjection::toWorld(const GeoPoint& point, double zoom) {
    const double size = worldSize(zoom);
    const double latitude = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
    const double x = (point.longitude + 180) / 360 * size;
    const double y =
        (1 - std::log(std::tan(latitude) + 1 / std::cos(latitude)) / std::numbers::pi) / 2 * size;
    return {x, y};
}

GeoPoint MapProjection::fromWorld(const QPointF& world, double zoom) {
    const double size = worldSize(zoom);
    const double longitude = world.x() / size * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * world.y() / size);
    const double latitude = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {latitude, longitude};
}

QPointF MapProjection::toView(const GeoPoint& point, const MapCamera& camera, const QSizeF& size) {
    return toWorld(point, camera.zoom) - toWorld(camera.centre, camera.zoom) +
           QPointF(size.width() / 2, size.height() / 2);
}

GeoPoint MapProjection::fromView(const QPointF& at, const MapCamera& camera, const QSizeF& size) {
    return fromWorld(toWorld(camera.centre, camera.zoom) + at - QPointF(size.width() / 2, size.height() / 2),
                     camera.zoom);
}

MapCamera MapProjection::fit(const std::vector<GeoPoint>& points, const QSizeF& size, double padding,
                             double maxZoom) {
    if (points.empty())
        return {};
    // Measured at zoom 0, where one world is 256 pixels; each zoom step doubles that.
    double left = std::numeric_limits<double>::max(), top = left;
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    for (const GeoPoint& point : points) {
        const QPointF world = toWorld(point, 0);
        left = std::min(left, world.x());
        right = std::max(right, world.x());
        top = std::min(top, world.y());
        bottom = std::max(bottom, world.y());
    }
    const double width = std::max(1.0, size.width() - 2 * padding);
    const double height = std::max(1.0, size.height() - 2 * padding);
    double zoom = maxZoom;
    if (right > left)
        zoom = std::min(zoom, std::log2(width / (right - left)));
    if (bottom > top)
        zoom = std::min(zoom, std::log2(height / (bottom - top)));
    zoom = std::max(0.0, zoom);
    return {fromWorld(QPointF((left + right) / 2, (top + bottom) / 2), 0), zoom};
}

QString MapProjection::tileAddress(const QString& pattern, int zoom, int x, int y) {
    QString address = pattern;
    address.replace(QLatin1String("{z}"), QString::number(zoom));
    address.replace(QLatin1String("{x}"), QString::number(x));
    address.replace(QLatin1String("{y}"), QString::number(y));
    return address;
}

MapTileCache& MapTileCache::instance() {
    // Made again when the root folder changes (each test has its own).
    static std::unique_ptr<MapTileCache> cache;
    const QString folder = QDir(URI::rootPath()).filePath(QStringLiteral("tiles"));
    if (!cache || cache->folder() != folder)
        cache = std::make_unique<MapTileCache>(folder);
    return *cache;
}

MapTileCache::MapTileCache(QString folder)
    : m_folder(std::move(folder)) {}

MapTileCache::~MapTileCache() {
    *m_alive = false;
}

QByteArray MapTileCache::userAgent() {
    return QByteArrayLiteral("VYN/2.0 (map tiles)");
}

QString MapTileCache::diskPath(const QString& address) const {
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(hash) + QStringLiteral(".tile"));
}

QImage MapTileCache::tile(const QString& address) {
    if (const QImage* image = m_memory.object(address))
        return *image;
    if (QFile file(diskPath(address)); file.exists() && file.open(QIODevice::ReadOnly)) {
        const QImage image = QImage::fromData(file.read(kMaxTileBytes));
        if (!image.isNull()) {
            m_memory.insert(address, new QImage(image));
            return image;
        }
    }
    if (!m_pending.contains(address) && !m_failed.contains(address))
        fetch(address);
    return {};
}

void MapTileCache::fetch(const QString& address) {
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    m_pending.insert(address);
    ++m_fetches;
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxTileBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, alive = m_alive, reply, address] {
        reply->deleteLater();
        if (!*alive)
            return;
        m_pending.remove(address);
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        const QImage image = QImage::fromData(bytes);
        if (image.isNull()) {
            m_failed.insert(address);
            Log::warning(QStringLiteral("No map tile at ") + address + QStringLiteral(": ") +
                             reply->errorString(),
                         QStringLiteral("widget.map.View"));
            return;
        }
        m_memory.insert(address, new QImage(image));
        if (QDir().mkpath(m_folder)) {
            QSaveFile file(diskPath(address));
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                file.commit();
        }
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners)
            if (m_listeners.count(id))
                listener(address);
    });
}

int MapTileCache::listen(std::function<void(const QString&)> listener) {
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void MapTileCache::unlisten(int id) {
    m_listeners.erase(id);
}

} // namespace vyn
