// The map on a real page: tiles from a local tile server counted as they are asked for, the memory
// and disk caches, the start zoom and centre, fitting markers made from data rows, and the markers'
// sizes and default picture, checked by what the window shows.

#include "support/file_watch.h"
#include "support/http_server.h"
#include "support/outside_picture.h"
#include "support/page_window.h"
#include "support/temp_root.h"

#include "datasources/datasource/data_source_model.h"
#include "helper/uri.h"
#include "store/database.h"
#include "store/records.h"
#include "layout/screen_size.h"
#include "observable/icon.h"
#include "widgets/image/image_cache.h"
#include "widgets/image/image_view.h"
#include "widgets/image/media_elements.h"
#include "widgets/map/map_model.h"
#include "widgets/map/map_tiles.h"
#include "widgets/map/map_view.h"
#include "widgets/map/marker/map_marker_model.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <cmath>

namespace vyn::test {
namespace {

/// The colour of tile `x`, `y` at `zoom`: every tile differs from its neighbours.
QColor tileColour(int zoom, int x, int y) {
    return QColor((40 * x + 17 * zoom) % 256, (40 * y + 90) % 256, ((x + y) % 2) ? 200 : 60);
}

/// A 256-pixel tile of one colour, as PNG.
HttpResponse pngTile(const QColor& colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return HttpResponse::text(png, 200, "image/png");
}

class MapViewTest : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        registerMapElements();
        registerMapView();
        m_previousRoot = URI::rootPath();
        URI::setRootPath(m_root.path());
        m_server.handle(QStringLiteral("/tile"), [](const HttpRequest& request) {
            const QUrlQuery query = request.query();
            const int z = query.queryItemValue(QStringLiteral("z")).toInt();
            const int x = query.queryItemValue(QStringLiteral("x")).toInt();
            const int y = query.queryItemValue(QStringLiteral("y")).toInt();
            return pngTile(tileColour(z, x, y));
        });
        m_previousScreen = ScreenSize::get();
    }
    void TearDown() override {
        PageWindowTest::TearDown();
        MapModel::setDefaultLayer(QString());
        ScreenSize::set(m_previousScreen);
        URI::setRootPath(m_previousRoot);
    }

    QString tiles() const {
        return m_server.url(QStringLiteral("/tile")).toString() + QStringLiteral("?z={z}&x={x}&y={y}");
    }
    /// The page of `markup` in a window of `size`, which is also the screen's size: a map without a
    /// size of its own takes the screen's.
    void show(const QString& markup, QSize size) {
        ScreenSize::set({double(size.width()), double(size.height())});
        showPage(markup, size);
    }
    /// The tile template as it is written in markup.
    QString tilesXml() const { return tiles().replace(QLatin1Char('&'), QStringLiteral("&amp;")); }
    MapView* mapView() { return dynamic_cast<MapView*>(viewOf(QStringLiteral("m"))); }
    MapModel* map() { return dynamic_cast<MapModel*>(find(QStringLiteral("m"))); }
    /// Paints the window until every tile it asked for has arrived.
    void settleTiles() {
        shot();
        HttpServer::waitUntil(
            [this] {
                // Tiles are asked for as the map is painted.
                shot();
                return MapTileCache::instance().pendingCount() == 0;
            },
            5000);
        shot();
    }
    /// The red pixels of the first drawn marker, once the icon names are known.
    int redInFirstMarker() {
        for (int i = 0; i < 100 && IconTable::state() != IconTable::State::Loaded; ++i)
            frame();
        const QImage image = shot();
        const QRect pin =
            mapView()->markerRects().front().toRect().translated(mapView()->mapTo(m_window.get(), QPoint()));
        int red = 0;
        for (int y = pin.top(); y <= pin.bottom(); ++y)
            for (int x = pin.left(); x <= pin.right(); ++x)
                if (const QColor c = image.pixelColor(x, y);
                    c.red() > 200 && c.green() < 100 && c.blue() < 100)
                    ++red;
        return red;
    }
    QStringList tileRequests() const {
        QStringList targets;
        for (const HttpRequest& request : m_server.requestsTo(QStringLiteral("/tile")))
            targets.append(QString::fromLatin1(request.target));
        return targets;
    }
    void deliver(const QString& source, const QList<std::pair<Value, Value>>& points) {
        ValueList rows;
        for (const auto& [latitude, longitude] : points)
            rows.push_back(
                Value::map({{QStringLiteral("lat"), latitude}, {QStringLiteral("lon"), longitude}}));
        auto* model = dynamic_cast<DataSourceModel*>(page()->scope()->getDataSource(source));
        ASSERT_NE(model, nullptr);
        QCoro::waitFor(model->onSuccess(Data(Value::list(rows))));
        frame();
        frame();
    }

    TempRoot m_root;
    HttpServer m_server;
    QString m_previousRoot;
    Size m_previousScreen;
};

TEST_F(MapViewTest, TilesAreFetchedOnceThenServedFromMemoryAndThenFromDisk) {
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    settleTiles();
    MapView* view = mapView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->camera().zoom, 2);
    // A 300-pixel square around the world's middle at zoom 2 touches the four middle tiles.
    QStringList asked = tileRequests();
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"/tile?z=2&x=1&y=1", "/tile?z=2&x=1&y=2", "/tile?z=2&x=2&y=1",
                                  "/tile?z=2&x=2&y=2"}));
    for (const HttpRequest& request : m_server.requestsTo(QStringLiteral("/tile")))
        EXPECT_EQ(request.header("User-Agent"), MapTileCache::userAgent());
    // Tile (1, 1) ends at the middle of the map.
    const QImage image = shot();
    const QPoint middle = view->mapTo(m_window.get(), QPoint(150, 150));
    EXPECT_EQ(image.pixelColor(middle - QPoint(20, 20)), tileColour(2, 1, 1));
    EXPECT_EQ(image.pixelColor(middle + QPoint(20, 20)), tileColour(2, 2, 2));

    // Panning away and back asks only for the tiles it has not seen.
    view->moveTo({MapProjection::fromView({150 + 256, 150}, view->camera(), {300, 300}), 2});
    settleTiles();
    const qsizetype afterPan = tileRequests().size();
    EXPECT_EQ(afterPan, 6);
    view->moveTo({{0, 0}, 2});
    settleTiles();
    EXPECT_EQ(tileRequests().size(), afterPan);

    // With the memory forgotten, the tiles come from the disk.
    MapTileCache::instance().clearMemory();
    EXPECT_EQ(MapTileCache::instance().memoryCount(), 0);
    shot();
    settleTiles();
    EXPECT_EQ(tileRequests().size(), afterPan);
    EXPECT_EQ(shot().pixelColor(middle - QPoint(20, 20)), tileColour(2, 1, 1));
    EXPECT_TRUE(QDir(m_root.path()).exists(QStringLiteral("tiles")));
}

TEST_F(MapViewTest, TheMemoryCacheKeepsNoMoreBytesThanItsLimit) {
    MapTileCache& cache = MapTileCache::instance();
    const qint64 tileBytes = 256 * 256 * 4;
    cache.setMemoryLimit(3 * tileBytes);
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    settleTiles();
    EXPECT_EQ(tileRequests().size(), 4);
    EXPECT_LE(cache.memoryBytes(), 3 * tileBytes);
    EXPECT_LE(cache.memoryCount(), 3);
    cache.setMemoryLimit(MapTileCache::kDefaultMemoryBytes);
}

TEST_F(MapViewTest, AFailedTileIsAskedForAgainAfterAPauseThatGrows) {
    // Every tile fails at its first request, tile (1, 1) at its second as well.
    QHash<QByteArray, int> asked;
    m_server.handle(QStringLiteral("/flaky"), [&](const HttpRequest& request) {
        const int n = ++asked[request.target];
        const bool stubborn = request.target.contains("x=1&y=1");
        if (n == 1 || (stubborn && n == 2))
            return HttpResponse::error(503);
        return pngTile(tileColour(2, 1, 1));
    });
    const QString flaky =
        m_server.url(QStringLiteral("/flaky")).toString() + QStringLiteral("?z={z}&amp;x={x}&amp;y={y}");
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(flaky),
         QSize(300, 300));
    settleTiles();
    const auto requests = [&] { return m_server.requestsTo(QStringLiteral("/flaky")).size(); };
    EXPECT_EQ(requests(), 4);
    MapView* view = mapView();
    const QPoint middle = view->mapTo(m_window.get(), QPoint(150, 150));
    EXPECT_NE(shot().pixelColor(middle + QPoint(20, 20)), tileColour(2, 1, 1)) << "nothing to show yet";
    EXPECT_FALSE(log->entries.filter(QStringLiteral("asked again in 5 s")).isEmpty());

    clock.advance(4000);
    settleTiles();
    EXPECT_EQ(requests(), 4) << "not before the pause is over";
    clock.advance(1000);
    settleTiles();
    EXPECT_EQ(requests(), 8);
    EXPECT_EQ(shot().pixelColor(middle + QPoint(20, 20)), tileColour(2, 1, 1));
    EXPECT_NE(shot().pixelColor(middle - QPoint(20, 20)), tileColour(2, 1, 1)) << "(1, 1) failed again";

    clock.advance(5000);
    settleTiles();
    EXPECT_EQ(requests(), 8) << "the second pause is longer";
    clock.advance(5000);
    settleTiles();
    EXPECT_EQ(requests(), 9);
    EXPECT_EQ(shot().pixelColor(middle - QPoint(20, 20)), tileColour(2, 1, 1));
}

TEST_F(MapViewTest, TilesOnDiskAreTheOwnersAloneBoundedAndFetchedAgainWhenAWeekOld) {
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    settleTiles();
    MapTileCache& cache = MapTileCache::instance();
    ASSERT_TRUE(HttpServer::waitUntil(
        [&] { return QDir(cache.folder()).entryList({QStringLiteral("*.tile")}, QDir::Files).size() == 4; }));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(cache.folder()) & others, QFileDevice::Permissions());
    const QString oneTile = cache.diskPath(MapProjection::tileAddress(tiles(), 2, 1, 1));
    ASSERT_TRUE(QFile::exists(oneTile));
    EXPECT_EQ(QFile::permissions(oneTile) & others, QFileDevice::Permissions());

    // A tile a week old is fetched again; the others come from the disk.
    {
        QFile old(oneTile);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(
            QDateTime::fromMSecsSinceEpoch(clock.nowMillis() - MapTileCache::kDiskMaxAgeMs - 1000),
            QFileDevice::FileModificationTime));
    }
    const qsizetype before = tileRequests().size();
    cache.clearMemory();
    settleTiles();
    EXPECT_EQ(tileRequests().size(), before + 1);
    EXPECT_EQ(tileRequests().last(), QStringLiteral("/tile?z=2&x=1&y=1"));

    // Past its limit the disk keeps the newest tiles.
    const QStringList files = QDir(cache.folder()).entryList({QStringLiteral("*.tile")}, QDir::Files);
    qint64 each = 0;
    for (int i = 0; i < files.size(); ++i) {
        QFile file(QDir(cache.folder()).filePath(files[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        each = std::max(each, file.size());
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(clock.nowMillis() - (i + 1) * 60000),
                         QFileDevice::FileModificationTime);
    }
    EXPECT_LE(MapTileCache::trimDisk(cache.folder(), 2 * each), 2 * each);
    const QStringList kept = QDir(cache.folder()).entryList({QStringLiteral("*.tile")}, QDir::Files);
    EXPECT_EQ(kept, (QStringList{files[0], files[1]})) << "the two newest";
}

TEST_F(MapViewTest, ATilePictureLargerThanATileIsRefusedAndATileThatTakesTooLongFails) {
    // Small on the wire, 5,600 pixels square once decoded.
    QByteArray huge;
    {
        QImage image(5600, 5600, QImage::Format_Indexed8);
        image.setColorTable({qRgb(255, 0, 0)});
        image.fill(0);
        QBuffer buffer(&huge);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    m_server.script(QStringLiteral("/huge"), HttpResponse::text(huge, 200, "image/png"));
    m_server.script(QStringLiteral("/slow"), [] {
        HttpResponse r = HttpResponse::text("", 200, "image/png");
        r.hold = true;
        return r;
    }());
    MapTileCache& cache = MapTileCache::instance();
    cache.setTimeout(300);
    for (const QString path : {QStringLiteral("/huge"), QStringLiteral("/slow")}) {
        SCOPED_TRACE(path.toStdString());
        log->entries.clear();
        show(QStringLiteral(
                 R"(<VYN><MAP id="m" zoom="1" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
                 .arg(m_server.url(path).toString() + QStringLiteral("?{z}-{x}-{y}")),
             QSize(200, 200));
        settleTiles();
        EXPECT_EQ(cache.memoryCount(), 0);
        EXPECT_EQ(cache.memoryBytes(), 0);
        EXPECT_FALSE(log->entries.filter(QStringLiteral("No map tile at")).isEmpty());
        if (path == QLatin1String("/huge"))
            EXPECT_FALSE(log->entries.filter(QStringLiteral("5600 x 5600")).isEmpty());
    }
    cache.setTimeout(MapTileCache::kTimeoutMs);
    m_server.release();
}

// Two layers on one host, the first of which never answers: it keeps at most a few of the host's
// connections, so the tiles of the second come at once rather than after the first's requests time out.
TEST_F(MapViewTest, ALayerWhoseServerNeverAnswersLeavesTheOtherLayersOfItsHostTheirTiles) {
    m_server.handle(QStringLiteral("/hang"), [](const HttpRequest&) {
        HttpResponse response = pngTile(Qt::red);
        response.hold = true;
        return response;
    });
    MapTileCache& cache = MapTileCache::instance();
    cache.setTimeout(4000);
    show(QStringLiteral(R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/>)"
                        R"(<LAYER url="%2"/></MAP></VYN>)")
             .arg(m_server.url(QStringLiteral("/hang")).toString() + QStringLiteral("?{z}-{x}-{y}"),
                  tilesXml()),
         QSize(600, 600));
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(HttpServer::waitUntil(
        [&] {
            shot();
            return cache.memoryCount() >= 4;
        },
        3000))
        << "the second layer's tiles arrive while the first's are held";
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_LE(m_server.heldCount(), MapTileCache::kFetchesPerLayer);
    m_window.reset();
    m_server.release();
    cache.setTimeout(MapTileCache::kTimeoutMs);
}

// A map moved over many tiles that cannot be had remembers the failures only while they wait for their
// pause; once it is over they are forgotten.
TEST_F(MapViewTest, FailedTilesAreForgottenOnceTheirPauseIsOver) {
    MapTileCache& cache = MapTileCache::instance();
    cache.clearMemory();
    const auto failMany = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            cache.tile(QStringLiteral("ftp://127.0.0.1/tile/%1.png").arg(i), QStringLiteral("ftp"));
        HttpServer::waitUntil([&] { return cache.pendingCount() == 0; }, 5000);
    };
    failMany(0, MapTileCache::kMaxFailuresKept);
    EXPECT_EQ(cache.failedCount(), MapTileCache::kMaxFailuresKept);
    clock.advance(MapTileCache::kFirstRetryMs + 1);
    failMany(MapTileCache::kMaxFailuresKept, 10);
    EXPECT_EQ(cache.failedCount(), 10) << "those whose pause is over are forgotten";
    cache.clearMemory();
}

TEST_F(MapViewTest, AVectorTileIsDrawnWithoutTheFilesItNames) {
    // A tile server's answer comes from outside: a vector picture in place of a tile is drawn with what
    // it holds itself, never with a file of this machine that its elements name.
    const QString secret = m_root.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(writeRedPicture(secret));
    FileOpenWatch watch(secret);
    ASSERT_TRUE(watch.isWatching());
    m_server.script(QStringLiteral("/svg"),
                    HttpResponse::text(vectorPictureNaming(secret, 256), 200, "image/png"));
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="1" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(m_server.url(QStringLiteral("/svg")).toString() + QStringLiteral("?{z}-{x}-{y}")),
         QSize(200, 200));
    settleTiles();
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(100, 100), QColor(0, 0, 255));
    EXPECT_FALSE(watch.opened());
}

// A map that goes while its tiles are on their way. A cache that goes (here with its root folder) ends
// its requests, so answers that come after touch nothing of it; the requests of the cache that is left
// end with the application object, not after it (the sanitizer build checks the end of the process).
TEST_F(MapViewTest, TileRequestsStillOnTheirWayEndWithTheirCacheAndWithTheProgram) {
    m_server.handle(QStringLiteral("/held"), [](const HttpRequest&) {
        HttpResponse response = pngTile(QColor(0, 200, 0));
        response.hold = true;
        return response;
    });
    const QString heldPage =
        QStringLiteral(
            R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
            .arg(m_server.url(QStringLiteral("/held")).toString() + QStringLiteral("?{z}-{x}-{y}"));
    const auto showHeld = [&] {
        show(heldPage, QSize(600, 600));
        shot();
        return HttpServer::waitUntil([&] { return m_server.heldCount() > 0; });
    };
    ASSERT_TRUE(showHeld());
    ASSERT_GT(MapTileCache::instance().pendingCount(), 0);

    m_window.reset();
    TempRoot other;
    URI::setRootPath(other.path());
    MapTileCache& cache = MapTileCache::instance();
    m_server.release();
    // Answered in order on one event loop: once the new cache has its tiles, the held answers went out.
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="1" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(200, 200));
    settleTiles();
    EXPECT_GT(cache.memoryCount(), 0);
    EXPECT_EQ(cache.pendingCount(), 0);
    EXPECT_TRUE(QDir(m_root.filePath(QStringLiteral("tiles"))).isEmpty(QDir::Files))
        << "nothing of the answers that came after their cache went was kept";

    ASSERT_TRUE(showHeld());
    EXPECT_GT(cache.pendingCount(), 0) << "still on their way when the test and the program end";
}

TEST_F(MapViewTest, PicturesOfOtherElementsStillShowAfterTheMapDecodedItsTiles) {
    registerMediaElements();
    registerMediaViews();
    show(QStringLiteral(
             R"(<VYN><MAP id="m" zoom="2" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    settleTiles();
    ASSERT_GT(MapTileCache::instance().memoryCount(), 0);

    // A photograph of 1600 by 1200 pixels, far more than a tile once decoded.
    QByteArray photo;
    {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&photo);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    ImageCache::instance().clear();
    show(QStringLiteral(R"(<VYN><IMAGE id="i" url="%1" width="160" height="120"/></VYN>)")
             .arg(DataUri::fromBytes(photo, QStringLiteral("image/png")).toString()),
         QSize(200, 200));
    auto* view = dynamic_cast<ImageView*>(viewOf(QStringLiteral("i")));
    ASSERT_NE(view, nullptr);
    HttpServer::waitUntil([view] { return !view->isLoading(); }, 5000);
    ASSERT_TRUE(view->picture());
    EXPECT_EQ(view->picture()->size, QSize(1600, 1200));
    EXPECT_EQ(view->choice().kind, ImageChoice::Kind::picture);
}

TEST_F(MapViewTest, ALayerAddressReachesATileServerNeverAFileOfThisMachine) {
    // Tiles a page could name on this machine: a local file and one of the program's own resources.
    const QString folder = m_root.path() + QStringLiteral("/private");
    ASSERT_TRUE(QDir().mkpath(folder));
    const HttpResponse tile = pngTile(Qt::red);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            QFile file(QStringLiteral("%1/1-%2-%3.png").arg(folder).arg(x).arg(y));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(tile.body);
        }
    MapTileCache& cache = MapTileCache::instance();
    for (const QString& layer : {QUrl::fromLocalFile(folder).toString() + QStringLiteral("/{z}-{x}-{y}.png"),
                                 QStringLiteral("qrc:/assets/images/vyn-logo.png?{z}{x}{y}")}) {
        SCOPED_TRACE(layer.toStdString());
        log->entries.clear();
        const int fetches = cache.fetches();
        show(QStringLiteral(
                 R"(<VYN><MAP id="m" zoom="1" latitude="0" longitude="0"><LAYER url="%1"/></MAP></VYN>)")
                 .arg(layer),
             QSize(200, 200));
        settleTiles();
        EXPECT_EQ(cache.memoryCount(), 0);
        EXPECT_EQ(cache.fetches(), fetches);
        EXPECT_FALSE(log->entries.filter(QStringLiteral("fetched only over http and https")).isEmpty());
        EXPECT_NE(shot().pixelColor(50, 50), QColor(Qt::red));
    }
}

TEST_F(MapViewTest, TheTileServerAndTheUserAgentAreSettings) {
    TempRoot store;
    Database db;
    Database::setInstance(&db);
    ASSERT_TRUE(db.initialize(store.path()));
    ASSERT_TRUE(Settings::instance().set(QStringLiteral("mapTileServer"), Value(tiles())));
    ASSERT_TRUE(
        Settings::instance().set(QStringLiteral("mapUserAgent"), Value(QStringLiteral("Field Maps/3.1"))));
    MapModel::setDefaultLayer(QString());
    show(QStringLiteral(R"(<VYN><MAP id="m" zoom="1"/></VYN>)"), QSize(200, 200));
    settleTiles();
    ASSERT_NE(mapView(), nullptr);
    EXPECT_EQ(mapView()->layers(), QStringList{tiles()});
    ASSERT_FALSE(tileRequests().isEmpty());
    for (const HttpRequest& request : m_server.requestsTo(QStringLiteral("/tile")))
        EXPECT_EQ(request.header("User-Agent"), "Field Maps/3.1");
    m_window.reset();
    Database::setInstance(nullptr);
}

TEST_F(MapViewTest, AMapWithoutLayersDrawsTheDefaultLayer) {
    MapModel::setDefaultLayer(tiles());
    show(QStringLiteral(R"(<VYN><MAP id="m" zoom="1"/></VYN>)"), QSize(200, 200));
    settleTiles();
    ASSERT_NE(mapView(), nullptr);
    EXPECT_EQ(mapView()->layers(), QStringList{tiles()});
    EXPECT_FALSE(tileRequests().isEmpty());
    // Without markers or coordinates it looks at the default centre.
    EXPECT_NEAR(mapView()->camera().centre.latitude, 40.712776, 1e-9);
    EXPECT_NEAR(mapView()->camera().centre.longitude, -74.005974, 1e-9);
}

TEST_F(MapViewTest, TheStartZoomIsTheModelsCappedAt16) {
    const std::vector<std::pair<QString, double>> cases = {{QStringLiteral("zoom=\"25\""), 16},
                                                           {QStringLiteral("zoom=\"0\""), 1},
                                                           {QString(), 1},
                                                           {QStringLiteral("zoom=\"7.5\""), 7.5},
                                                           {QStringLiteral("zoom=\"soon\""), 1}};
    for (const auto& [attribute, zoom] : cases) {
        SCOPED_TRACE(attribute.toStdString());
        show(
            QStringLiteral(R"(<VYN><MAP id="m" %1><LAYER url="%2"/></MAP></VYN>)").arg(attribute, tilesXml()),
            QSize(200, 200));
        ASSERT_NE(mapView(), nullptr);
        EXPECT_DOUBLE_EQ(mapView()->camera().zoom, zoom);
    }
}

TEST_F(MapViewTest, OneMarkerIsTheCentreUnlessTheMapHasCoordinatesOfItsOwn) {
    show(QStringLiteral(R"(<VYN><MAP id="m" zoom="5"><LAYER url="%1"/>
        <MARKER latitude="48.85" longitude="2.35" width="300" height="30"/><MARKER latitude="1"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    MapView* view = mapView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(map()->markers().size(), 2u);
    EXPECT_NEAR(view->camera().centre.latitude, 48.85, 1e-9);
    EXPECT_NEAR(view->camera().centre.longitude, 2.35, 1e-9);
    EXPECT_EQ(view->camera().zoom, 5);
    // Only the marker with both coordinates is drawn: centred, 300 wide taken as 20.
    const std::vector<QRectF> markers = view->markerRects();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers.front(), QRectF(140, 135, 20, 30));

    // The map's own coordinates win, unless they are no place (the marker then stays the centre).
    const std::vector<std::tuple<QString, QString, GeoPoint>> cases = {
        {QStringLiteral("10"), QStringLiteral("20"), GeoPoint{10, 20}},
        {QStringLiteral("Infinity"), QStringLiteral("2"), GeoPoint{48.85, 2.35}}};
    for (const auto& [latitude, longitude, centre] : cases) {
        SCOPED_TRACE((latitude + QLatin1Char(' ') + longitude).toStdString());
        show(QStringLiteral(R"(<VYN><MAP id="m" zoom="5" latitude="%2" longitude="%3"><LAYER url="%1"/>
            <MARKER latitude="48.85" longitude="2.35"/></MAP></VYN>)")
                 .arg(tilesXml(), latitude, longitude),
             QSize(300, 300));
        EXPECT_NEAR(mapView()->camera().centre.latitude, centre.latitude, 1e-9);
        EXPECT_NEAR(mapView()->camera().centre.longitude, centre.longitude, 1e-9);
    }
}

TEST_F(MapViewTest, AMarkerWithoutChildrenIsARedPinAndOneWithChildrenShowsThem) {
    show(QStringLiteral(R"(<VYN><MAP id="m" zoom="3"><LAYER url="%1"/>
        <MARKER latitude="0" longitude="0" width="40" height="40"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    ASSERT_EQ(mapView()->markerRects().size(), 1u);
    EXPECT_GT(redInFirstMarker(), 20) << "the pin is drawn in red";

    show(QStringLiteral(R"(<VYN><MAP id="m" zoom="3"><LAYER url="%1"/>
        <MARKER latitude="0" longitude="0" width="40" height="40"><BOX id="dot" color="#0000FF"/></MARKER>
        </MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    const QRect dot = rectOf(QStringLiteral("dot"));
    EXPECT_EQ(dot, QRect(130, 130, 40, 40));
    EXPECT_EQ(shot().pixelColor(dot.center()), QColor(0, 0, 255));
}

TEST_F(MapViewTest, MarkersFromRowsAreReplacedByEachResultAndFittedIntoView) {
    for (const bool autozoom : {true, false}) {
        SCOPED_TRACE(autozoom ? "autozoom" : "no autozoom");
        show(QStringLiteral(R"(<VYN><DATA id="places"/><MAP id="m" autozoom="%2"><LAYER url="%1"/>
            <MARKER data="places" latitude="{data.lat}" longitude="{data.lon}"/></MAP></VYN>)")
                 .arg(tilesXml(), autozoom ? QStringLiteral("true") : QStringLiteral("false")),
             QSize(400, 300));
        MapView* view = mapView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(map()->markers().empty());
        deliver(QStringLiteral("places"), {{48.85, 2.35}, {52.52, 13.40}, {41.90, 12.50}});
        ASSERT_EQ(map()->markers().size(), 3u);
        const std::shared_ptr<MapMarkerModel> first = map()->markers().front();
        // All three lie inside the map, 50 in from its edges, at a zoom of at most 17.
        const std::vector<QRectF> rects = view->markerRects();
        ASSERT_EQ(rects.size(), 3u);
        for (const QRectF& rect : rects) {
            EXPECT_GE(rect.center().x(), 50 - 1e-6);
            EXPECT_LE(rect.center().x(), 350 + 1e-6);
            EXPECT_GE(rect.center().y(), 50 - 1e-6);
            EXPECT_LE(rect.center().y(), 250 + 1e-6);
        }
        EXPECT_LE(view->camera().zoom, 17);
        EXPECT_GT(view->camera().zoom, 3);

        // A second result replaces them all; the old ones are disposed.
        deliver(QStringLiteral("places"), {{40.0, -3.7}, {38.7, -9.1}});
        EXPECT_EQ(map()->markers().size(), 2u);
        EXPECT_TRUE(first->isDisposed());
        EXPECT_EQ(view->markerRects().size(), 2u);
        // The markers made from rows are not listeners of the source; the map is.
        auto* source =
            dynamic_cast<DataSourceModel*>(page()->scope()->getDataSource(QStringLiteral("places")));
        EXPECT_EQ(source->dataListenerCount(), 1);
    }
}

TEST_F(MapViewTest, ARowWhoseCoordinatesAreNoFiniteNumbersLeavesTheOtherMarkersInView) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Infinity"), QStringLiteral("1e400")},
        {QStringLiteral("45"), QStringLiteral("-Infinity")},
        {QStringLiteral("NaN"), QStringLiteral("5")}};
    for (const auto& [latitude, longitude] : cases) {
        SCOPED_TRACE((latitude + QLatin1Char(' ') + longitude).toStdString());
        show(QStringLiteral(R"(<VYN><DATA id="places"/><MAP id="m"><LAYER url="%1"/>
            <MARKER data="places" latitude="{data.lat}" longitude="{data.lon}"/></MAP></VYN>)")
                 .arg(tilesXml()),
             QSize(400, 300));
        ASSERT_NE(mapView(), nullptr);
        deliver(QStringLiteral("places"), {{Value(48.85), Value(2.35)},
                                           {Value(latitude), Value(longitude)},
                                           {Value(52.52), Value(13.40)},
                                           {Value(41.90), Value(12.50)}});
        settleTiles();
        // The row without a place is not drawn; the three others are fitted into view over the tiles.
        const std::vector<QRectF> rects = mapView()->markerRects();
        ASSERT_EQ(rects.size(), 3u);
        for (const QRectF& rect : rects)
            EXPECT_TRUE(QRectF(50, 50, 300, 200).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(rect.center()))
                << rect.center().x() << ", " << rect.center().y();
        EXPECT_GT(mapView()->camera().zoom, 3);
        EXPECT_NE(shot().pixelColor(mapView()->mapTo(m_window.get(), QPoint(10, 10))),
                  QColor(0xE0, 0xE0, 0xE0))
            << "tiles are drawn";
    }
}

TEST_F(MapViewTest, ThePinsOfMarkersFromRowsAddNothingToThePagesScope) {
    // A pin announced in the page's scope is announced through the scope of every marker made from a
    // row: thousands of rows froze the window for many seconds.
    show(QStringLiteral(R"(<VYN><DATA id="places"/><MAP id="m"><LAYER url="%1"/>
        <MARKER data="places" latitude="{data.lat}" longitude="{data.lon}"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(400, 300));
    ASSERT_NE(mapView(), nullptr);
    // The source's own values come with its first result.
    deliver(QStringLiteral("places"), {{Value(48.85), Value(2.35)}});
    const qsizetype before = page()->scope()->observables().size();
    QList<std::pair<Value, Value>> rows;
    for (int i = 0; i < 200; ++i)
        rows.append({Value(40 + i * 0.05), Value(-5 + i * 0.1)});
    deliver(QStringLiteral("places"), rows);
    ASSERT_EQ(mapView()->markerRects().size(), 200u);
    EXPECT_EQ(page()->scope()->observables().size(), before);
    // The pins still show, and go with their markers when the next result replaces them.
    EXPECT_GT(redInFirstMarker(), 10) << "the pin is drawn in red";
    deliver(QStringLiteral("places"), {{Value(48.85), Value(2.35)}});
    EXPECT_EQ(mapView()->markerRects().size(), 1u);
    EXPECT_EQ(page()->scope()->observables().size(), before);
}

TEST_F(MapViewTest, TwoCloseMarkersAreFittedAtZoom17AtMost) {
    show(QStringLiteral(R"(<VYN><MAP id="m"><LAYER url="%1"/>
        <MARKER latitude="48.85800" longitude="2.29400"/><MARKER latitude="48.85801" longitude="2.29401"/>
        </MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    ASSERT_NE(mapView(), nullptr);
    EXPECT_DOUBLE_EQ(mapView()->camera().zoom, 17);
}

TEST_F(MapViewTest, AMarkerNamingAMissingSourceIsNeverDrawn) {
    show(QStringLiteral(R"(<VYN><MAP id="m"><LAYER url="%1"/>
        <MARKER data="nowhere" latitude="1" longitude="2"/></MAP></VYN>)")
             .arg(tilesXml()),
         QSize(300, 300));
    ASSERT_NE(mapView(), nullptr);
    EXPECT_TRUE(map()->markers().empty());
    EXPECT_TRUE(mapView()->markerRects().empty());
}

TEST_F(MapViewTest, ProjectionRoundTripsAndFitsBoxes) {
    const MapCamera camera{{10, 20}, 4};
    for (const GeoPoint point : {GeoPoint{10, 20}, GeoPoint{-33.9, 151.2}, GeoPoint{64.1, -21.9}}) {
        const GeoPoint back =
            MapProjection::fromView(MapProjection::toView(point, camera, {300, 200}), camera, {300, 200});
        EXPECT_NEAR(back.latitude, point.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, point.longitude, 1e-9);
    }
    EXPECT_EQ(MapProjection::toView({10, 20}, camera, {300, 200}), QPointF(150, 100));
    EXPECT_EQ(MapProjection::tileAddress(QStringLiteral("https://t/{z}/{x}/{y}.png"), 3, 4, 5),
              QStringLiteral("https://t/3/4/5.png"));
}

} // namespace
} // namespace vyn::test
