// A map pan that needs no new tile: the view moves a few pixels, lays its markers out again and
// paints the tiles it already holds, up to the painted frame.

#include "shown_page.h"
#include "tiny_server.h"
#include "view_bench_main.h"

#include "helper/uri.h"
#include "support/test_application.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "widgets/map/map_model.h"
#include "widgets/map/map_tiles.h"
#include "widgets/map/map_view.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {

using namespace vyn;

constexpr int kMaxWrittenZoom = 5;

/// Serves every tile of zooms 0 to kMaxWrittenZoom as a PNG at /z/x/y.png: the markers' fit picks the
/// zoom, so every zoom it may pick has its tiles. Each tile has its own red and green and the blue 128,
/// which the map's grey background does not have.
void serveTiles(bench::TinyServer& server) {
    for (int z = 0; z <= kMaxWrittenZoom; ++z) {
        const int count = 1 << z;
        for (int x = 0; x < count; ++x) {
            for (int y = 0; y < count; ++y) {
                QImage tile(256, 256, QImage::Format_RGB32);
                tile.fill(QColor(255 * x / count, 255 * y / count, 128));
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                tile.save(&buffer, "PNG");
                server.files.insert(QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y), png);
            }
        }
    }
}

/// A tile's colour (blue 128), not the background a missing tile leaves.
bool showsTile(QWidget& window, QPoint at) {
    return bench::shownPixel(window, at).blue() == 128;
}

void BM_MapPanWithoutNewTiles(benchmark::State& state) {
    QTemporaryDir root;
    const QString previousRoot = URI::rootPath();
    URI::setRootPath(root.path());
    bench::TinyServer server("image/png");
    serveTiles(server);
    const QString layer = server.url(QStringLiteral("/{z}/{x}/{y}.png"));
    QString markers;
    for (int i = 0; i < 20; ++i)
        markers += QStringLiteral("<MARKER latitude='%1' longitude='%2'/>").arg(-20 + 2 * i).arg(-30 + 3 * i);
    bench::ShownPage shown(
        QStringLiteral("<VYN><MAP id='m' zoom='3' latitude='0' longitude='0' autozoom='false'>"
                       "<LAYER url='%1'/>%2</MAP></VYN>")
            .arg(layer, markers),
        QSize(800, 600));
    shown.window->show();
    auto* view = dynamic_cast<MapView*>(shown.window->rootView());
    // The markers' fit places the map at build; the pan then moves from where the fit left it.
    MapCamera camera = view->camera();
    if (camera.zoom >= kMaxWrittenZoom + 1) {
        state.SkipWithError("the markers' fit chose a zoom that has no tiles written");
        URI::setRootPath(previousRoot);
        return;
    }
    double step = 4;
    const auto pan = [&] {
        camera.centre = MapProjection::fromView({400 + step, 300}, camera, {800, 600});
        view->moveTo(camera);
        bench::paintFrame();
        step = -step;
    };
    // Both ends of the pan are shown once, their tiles loaded, before the pan is timed.
    const int before = MapTileCache::instance().fetches();
    for (int i = 0; i < 2; ++i)
        pan();
    // Tiles are read and decoded by workers: their answers are waited for, not a number of turns.
    const QDeadlineTimer deadline(30000);
    while (MapTileCache::instance().pendingCount() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const int fetches = MapTileCache::instance().fetches();
    // What is timed paints real tiles, not the background of tiles that failed to load.
    pan();
    if (!showsTile(*shown.window, {10, 10}) || !showsTile(*shown.window, {790, 590})) {
        state.SkipWithError("the pan painted no tile");
        URI::setRootPath(previousRoot);
        return;
    }
    for (auto _ : state)
        pan();
    state.counters["warm-up tiles"] = double(fetches - before);
    state.counters["new tiles"] = double(MapTileCache::instance().fetches() - fetches);
    state.counters["zoom"] = camera.zoom;
    URI::setRootPath(previousRoot);
}
BENCHMARK(BM_MapPanWithoutNewTiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runViewBenchmarks(argc, argv, [] {
        registerNonVisualElements();
        registerLayoutViews();
        registerTextViews();
        registerMapElements();
        registerMapView();
    });
}
