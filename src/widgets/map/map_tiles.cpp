#include "widgets/map/map_tiles.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "http/network_library.h"
#include "store/records.h"
#include "widgets/widget/outside_picture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vyn {

namespace {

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

namespace {

std::unique_ptr<MapTileCache>& sharedCache() {
    static std::unique_ptr<MapTileCache> cache;
    return cache;
}

void releaseSharedCache() {
    sharedCache().reset();
}

} // namespace

MapTileCache& MapTileCache::instance() {
    // Made again when the root folder changes (each test has its own).
    std::unique_ptr<MapTileCache>& cache = sharedCache();
    const QString folder = QDir(URI::rootPath()).filePath(QStringLiteral("tiles"));
    if (!cache || cache->folder() != folder) {
        cache = std::make_unique<MapTileCache>(folder);
        // Left to the end of the process, the cache would go after the application object: its tile
        // requests still on their way would be ended by a client whose threads no event loop serves.
        static bool releasedWithApplication = false;
        if (!releasedWithApplication && QCoreApplication::instance()) {
            releasedWithApplication = true;
            qAddPostRoutine(&releaseSharedCache);
        }
    }
    return *cache;
}

MapTileCache::MapTileCache(QString folder)
    : m_folder(std::move(folder)) {}

MapTileCache::~MapTileCache() {
    // Nothing a reply or a worker hands back reaches the cache from here on.
    m_context.reset();
    if (!m_network)
        return;
    // The requests on their way end now and their replies go with the client, rather than on a later
    // turn of the event loop that may never come.
    if (INetworkLibrary* network = NetworkLibrary::get())
        network->abortAll(m_network.get());
    m_network.reset();
}

QObject* MapTileCache::context() {
    if (!m_context)
        m_context = std::make_unique<QObject>();
    return m_context.get();
}

QByteArray MapTileCache::userAgent() {
    const std::optional<QString> set = S::toStr(Settings::instance().get(QStringLiteral("mapUserAgent")));
    if (set && !set->trimmed().isEmpty())
        return set->trimmed().toUtf8();
    return QByteArrayLiteral("VYN/2.0 (map tiles)");
}

QString MapTileCache::diskPath(const QString& address) const {
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(hash) + QStringLiteral(".tile"));
}

namespace {

struct Decoded {
    QImage image;
    QString error;
};

/// The picture of a tile, decoded within the size a tile may have.
Decoded decodeTile(const QByteArray& bytes) {
    const std::unique_ptr<OutsidePicture::Reader> picture = OutsidePicture::reader(bytes);
    if (!picture)
        return {{}, QStringLiteral("the answer is no picture that may be read")};
    QImageReader& reader = picture->reader;
    const QSize size = reader.size();
    // The reader's allocation limit is one for the whole program (every picture of every page), so
    // a tile is bounded by the size it says it has, and one that says none is not decoded.
    if (!size.isValid())
        return {{},
                reader.canRead() ? QStringLiteral("the picture does not say its size")
                                 : reader.errorString()};
    if (size.width() > MapTileCache::kMaxTileSide || size.height() > MapTileCache::kMaxTileSide)
        return {{},
                QStringLiteral("the picture is %1 x %2 pixels, more than a tile may have")
                    .arg(size.width())
                    .arg(size.height())};
    const qint64 side = MapTileCache::kMaxTileSide;
    QImage image = reader.read();
    if (image.isNull())
        return {{}, reader.errorString()};
    if (image.width() > side || image.height() > side)
        return {{}, QStringLiteral("the picture is larger than a tile may be")};
    return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), {}};
}

/// Keeps what is written under `folder` to its owner: the tiles show where the user looked.
void makePrivateFolder(const QString& folder) {
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void writePrivate(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        file.commit();
}

/// Runs `done` with the result of `future` on the user-interface thread, unless `context` is gone by then.
template <class T, class F> void whenDone(QFuture<T> future, QObject* context, F done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(future);
}

} // namespace

qint64 MapTileCache::trimDisk(const QString& folder, qint64 limit) {
    QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.tile")}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& info : files)
        total += info.size();
    // Oldest first: the least recently fetched go.
    for (const QFileInfo& info : files) {
        if (total <= limit)
            break;
        if (QFile::remove(info.filePath()))
            total -= info.size();
    }
    return total;
}

QImage MapTileCache::tile(const QString& address, const QString& layer) {
    if (const QImage* image = m_memory.object(address))
        return *image;
    if (m_pending.contains(address))
        return {};
    if (const auto failure = m_failed.constFind(address);
        failure != m_failed.cend() && Clock::instance().nowMillis() < failure->retryAt)
        return {};
    load(address, layer);
    return {};
}

void MapTileCache::load(const QString& address, const QString& layer) {
    m_pending.insert(address);
    const QString path = diskPath(address);
    const QFileInfo info(path);
    const bool onDisk = info.exists();
    const bool fresh =
        onDisk && info.lastModified().msecsTo(QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMillis())) <
                      kDiskMaxAgeMs;
    if (!fresh) {
        if (!fetch(address, layer, onDisk))
            m_pending.remove(address);
        return;
    }
    const QFuture<Decoded> reading = QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Decoded{{}, file.errorString()};
        return decodeTile(file.read(kMaxTileBytes));
    });
    whenDone(reading, context(), [this, address, layer](const Decoded& decoded) {
        if (decoded.image.isNull()) {
            // A damaged file is fetched again.
            QFile::remove(diskPath(address));
            if (!fetch(address, layer, false))
                m_pending.remove(address);
            return;
        }
        arrived(address, decoded.image);
    });
}

bool MapTileCache::fetch(const QString& address, const QString& layer, bool staleOnDisk) {
    // A layer's address comes from the page: it reaches a tile server, never a file of this machine.
    const QString scheme = QUrl(address).scheme().toLower();
    INetworkLibrary* network = NetworkLibrary::get();
    const QString refused = scheme != QLatin1String("http") && scheme != QLatin1String("https")
                                ? QStringLiteral("map tiles are fetched only over http and https")
                            : !network ? NetworkLibrary::unavailableMessage()
                                       : QString();
    if (!refused.isEmpty()) {
        // Heard on the next turn, as a fetch that fails is.
        QMetaObject::invokeMethod(
            context(), [this, address, refused] { failed(address, refused); }, Qt::QueuedConnection);
        return true;
    }
    if (m_layerFetches.value(layer) >= kFetchesPerLayer)
        return false;
    ++m_layerFetches[layer];
    ++m_fetches;
    if (!m_network)
        m_network.reset(network->createClient(nullptr));
    NetRequest request;
    request.url = QUrl(address);
    request.headers.append({QByteArrayLiteral("User-Agent"), userAgent()});
    request.redirects = NetRequest::Redirects::NoLessSafe;
    request.transferTimeoutMs = m_timeoutMs;
    QIODevice* reply = network->send(m_network.get(), request);
    NetReplyEvents progress;
    progress.downloadProgress = [network, reply](qint64 received) {
        if (received > kMaxTileBytes)
            network->abort(reply);
    };
    network->listen(reply, reply, std::move(progress));
    NetReplyEvents end;
    end.finished = [this, network, reply, address, layer, staleOnDisk] {
        reply->deleteLater();
        if (--m_layerFetches[layer] <= 0)
            m_layerFetches.remove(layer);
        const bool ok = network->error(reply) == NetError::None;
        const QString error = reply->errorString();
        const QByteArray bytes = ok ? reply->read(kMaxTileBytes) : QByteArray();
        const QString path = diskPath(address);
        // Made before any worker writes into it.
        if (ok && !m_folderReady) {
            makePrivateFolder(m_folder);
            m_folderReady = true;
        }
        const QFuture<Decoded> decoding = QtConcurrent::run([bytes, path, staleOnDisk, ok, error] {
            Decoded decoded = ok ? decodeTile(bytes) : Decoded{{}, error};
            if (!decoded.image.isNull()) {
                writePrivate(path, bytes);
            } else if (staleOnDisk) {
                // Without the network an old tile is better than none.
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) {
                    Decoded old = decodeTile(file.read(kMaxTileBytes));
                    if (!old.image.isNull())
                        return old;
                }
            }
            return decoded;
        });
        whenDone(decoding, context(), [this, address](const Decoded& decoded) {
            if (decoded.image.isNull()) {
                failed(address, decoded.error);
                return;
            }
            arrived(address, decoded.image);
            if (++m_writesSinceTrim >= 64) {
                m_writesSinceTrim = 0;
                QtConcurrent::run([folder = m_folder, limit = m_diskLimit] { trimDisk(folder, limit); });
            }
        });
    };
    network->listen(reply, context(), std::move(end));
    return true;
}

void MapTileCache::arrived(const QString& address, const QImage& image) {
    m_pending.remove(address);
    m_failed.remove(address);
    m_retryTimers.erase(address);
    m_memory.insert(address, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    notify(address);
}

void MapTileCache::forgetPastFailures() {
    if (m_failed.size() < kMaxFailuresKept)
        return;
    // A tile whose pause is over is asked for as a new one: a map moved far keeps no trace of every tile
    // it failed to get on the way.
    const qint64 now = Clock::instance().nowMillis();
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        if (it->retryAt <= now) {
            m_retryTimers.erase(it.key());
            it = m_failed.erase(it);
        } else {
            ++it;
        }
    }
}

void MapTileCache::failed(const QString& address, const QString& reason) {
    m_pending.remove(address);
    forgetPastFailures();
    Failure& failure = m_failed[address];
    const qint64 pause = std::min(kMaxRetryMs, kFirstRetryMs << std::min(failure.count, 16));
    ++failure.count;
    failure.retryAt = Clock::instance().nowMillis() + pause;
    Log::warning(QStringLiteral("No map tile at ") + address + QStringLiteral(": ") + reason +
                     QStringLiteral("; asked again in ") + QString::number(pause / 1000) +
                     QStringLiteral(" s"),
                 QStringLiteral("widget.map.View"));
    // When the pause is over, whoever shows the tile asks for it again.
    m_retryTimers[address] = Clock::instance().singleShot(pause, [this, address] { notify(address); });
}

void MapTileCache::notify(const QString& address) {
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        if (m_listeners.count(id))
            listener(address);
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
