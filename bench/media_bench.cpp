// Animation and pictures at scale: one animation frame of a page where 100 elements animate at once,
// and a page of 1,000 picture rows that show 20 distinct pictures.

#include "view_bench_main.h"
#include "shown_page.h"

#include "layout/screen_size.h"
#include "observable/scope.h"
#include "support/animation_clock.h"
#include "support/fake_page_model.h"
#include "support/test_application.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/image/image_cache.h"
#include "widgets/image/image_view.h"
#include "widgets/image/media_elements.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

using namespace vyn;

using bench::ShownPage;

constexpr int kAnimated = 100;

/// 100 boxes in a wrap, each with a transition of its own that runs for an hour, so every frame of the
/// benchmark moves all of them: fades, slides, scales and turns in turn, or all of the kind `only` (0 to
/// 3 in that order).
QString animatedPage(int only = -1) {
    static const char* transitions[] = {"FADE", "SLIDE", "SCALE", "ROTATE"};
    QString text = QStringLiteral("<VYN><ROW wrap='true'>");
    for (int i = 0; i < kAnimated; ++i)
        text += QStringLiteral(
                    "<BOX id='b%1' width='70' height='70' color='#%2'><%3 id='t%1' duration='3600000'/>"
                    "</BOX>")
                    .arg(i)
                    .arg(0x204080 + i * 0x010203, 6, 16, QLatin1Char('0'))
                    .arg(QLatin1String(transitions[only >= 0 ? only : i % 4]));
    return text + QStringLiteral("</ROW></VYN>");
}

void BM_AnimationFrame(benchmark::State& state) {
    test::AnimationClock clock;
    ShownPage shown(animatedPage(int(state.range(0))), QSize(800, 800));
    shown.window->show();
    QCoreApplication::processEvents();
    const auto& boxes = shown.page->children().front()->children();
    for (const auto& box : boxes)
        box->execute(QString(), QStringLiteral("animate"), Value());
    clock.advance(16);
    FrameScheduler::instance().pumpFrame();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // One tick of the animation clock, the frame it asks for, and the paint of the window.
        clock.advance(16);
        FrameScheduler::instance().pumpFrame();
        QCoreApplication::processEvents();
    }
    state.counters["animating"] = double(boxes.size());
}
// The argument: -1 for the four kinds mixed, else one kind alone (0 fade, 1 slide, 2 scale, 3 rotate).
BENCHMARK(BM_AnimationFrame)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("kind")
    ->Arg(-1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3);

constexpr int kRows = 1000;
constexpr int kPictures = 20;

/// A list of 1,000 picture rows that show 20 distinct pictures (files on disk), from building the page
/// to the last picture shown. Each iteration starts with an empty picture cache.
void BM_PictureRows(benchmark::State& state) {
    QTemporaryDir folder;
    QStringList addresses;
    for (int i = 0; i < kPictures; ++i) {
        QImage picture(96, 96, QImage::Format_ARGB32);
        picture.fill(QColor::fromHsv(i * 18, 200, 220));
        QPainter(&picture).fillRect(0, 0, 48, 48, Qt::white);
        const QString path = QDir(folder.path()).filePath(QStringLiteral("p%1.png").arg(i));
        picture.save(path, "PNG");
        addresses.append(QUrl::fromLocalFile(path).toString());
    }
    QString text = QStringLiteral("<VYN><COLUMN>");
    for (int row = 0; row < kRows; ++row)
        text += QStringLiteral("<IMAGE url='%1' width='40' height='40' fit='contain'/>")
                    .arg(addresses.at(row % kPictures));
    text += QStringLiteral("</COLUMN></VYN>");

    int decodes = 0;
    for (auto _ : state) {
        ImageCache::instance().clear();
        auto shown = std::make_unique<ShownPage>(text, QSize(400, 800));
        QList<ImageView*> views;
        for (QWidget* widget : shown->window->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<ImageView*>(widget))
                views.append(view);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 &&
               std::any_of(views.begin(), views.end(), [](ImageView* view) { return view->isLoading(); }))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        FrameScheduler::instance().pumpFrame();
        decodes = ImageCache::instance().decodes();
        if (decodes != kPictures || views.size() != kRows)
            state.SkipWithError("each picture should be decoded once");
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["pictures"] = kPictures;
    state.counters["decodes"] = decodes;
}
BENCHMARK(BM_PictureRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        vyn::ScreenSize::set({800, 800});
        vyn::registerNonVisualElements();
        vyn::registerFrameworkElements();
        vyn::registerTextElements();
        vyn::registerMediaElements();
        vyn::registerLayoutViews();
        vyn::registerTextViews();
        vyn::registerMediaViews();
    });
}
