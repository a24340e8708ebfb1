// A map pan that needs no new tile: the view moves a few pixels, lays its markers out again and
// paints the tiles it already holds.

#include "shown_page.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace vyn;

/// Writes every tile of zoom 3 as a PNG under `folder`/3/x/y.png.
void writeTiles(const QString& folder) {
    for (int x = 0; x < 8; ++x) {
        QDir().mkpath(QStringLiteral("%1/3/%2").arg(folder).arg(x));
        for (int y = 0; y < 8; ++y) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(QColor(30 * x, 30 * y, 128));
            tile.save(QStringLiteral("%1/3/%2/%3.png").arg(folder).arg(x).arg(y));
        }
    }
}

void BM_MapPanWithoutNewTiles(benchmark::State& state) {
    QTemporaryDir root;
    const QString previousRoot = URI::rootPath();
    URI::setRootPath(root.path());
    writeTiles(root.filePath(QStringLiteral("source")));
    const QString layer = QUrl::fromLocalFile(root.filePath(QStringLiteral("source"))).toString() +
                          QStringLiteral("/{z}/{x}/{y}.png");
    QString markers;
    for (int i = 0; i < 20; ++i)
        markers += QStringLiteral("<MARKER latitude='%1' longitude='%2'/>").arg(-20 + 2 * i).arg(-30 + 3 * i);
    bench::ShownPage shown(
        QStringLiteral("<VYN><MAP id='m' zoom='3' latitude='0' longitude='0' autozoom='false'>"
                       "<LAYER url='%1'/>%2</MAP></VYN>")
            .arg(layer, markers),
        QSize(800, 600));
    auto* view = dynamic_cast<MapView*>(shown.window->rootView());
    QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
    // Everything a wide pan shows is loaded first.
    for (int i = 0; i < 200 && MapTileCache::instance().memoryCount() < 64; ++i) {
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                MapTileCache::instance().tile(MapProjection::tileAddress(layer, 3, x, y));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The two-marker fit happens at build; the pan then moves from where the fit left the map.
    MapCamera camera = view->camera();
    double step = 4;
    const auto pan = [&] {
        camera.centre = MapProjection::fromView({400 + step, 300}, camera, {800, 600});
        view->moveTo(camera);
        FrameScheduler::instance().pumpFrame();
        QPainter painter(&canvas);
        shown.window->render(&painter);
        step = -step;
    };
    // Both ends of the pan are shown once, their tiles loaded, before the pan is timed.
    const int before = MapTileCache::instance().fetches();
    for (int i = 0; i < 2; ++i)
        pan();
    for (int i = 0; i < 200 && MapTileCache::instance().pendingCount() > 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const int fetches = MapTileCache::instance().fetches();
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
