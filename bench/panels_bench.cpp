// Page panels: opening an in-page window that holds a page of about 1,000 elements (building the page,
// the frames that measure and then draw the window, up to its paint), and one painted frame of a
// drawer's slide over such a page.

#include "bench_pages.h"
#include "support/animation_clock.h"
#include "views/frame_scheduler.h"
#include "views/panel_views.h"
#include "views/view_window.h"
#include "widgets/drawer/drawer_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/modal/modal_manager_model.h"
#include "widgets/modal/modal_manager_view.h"
#include "widgets/modal/modal_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

using namespace vyn;

/// A page from template text in its window manager, in an offscreen window of 1280 by 800.
struct ShownPage {
    std::shared_ptr<FrameworkModel> page;
    std::unique_ptr<ViewWindow> window;
    ModalManagerView* manager = nullptr;

    explicit ShownPage(const QString& text) {
        page = std::make_shared<FrameworkModel>(nullptr);
        page->deserialize(bench::parse(text));
        window = std::make_unique<ViewWindow>();
        window->resize(1280, 800);
        manager = new ModalManagerView(std::make_shared<ModalManagerModel>(page), window.get());
        window->setRootView(manager);
        window->show();
        frames(2);
    }
    ~ShownPage() {
        window.reset();
        page->dispose();
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i)
            bench::paintFrame();
    }
};

/// Opens a window holding a page of about 1,000 elements and closes it again; `timesPage` says whether
/// building the page's models counts, or only the window's share.
void BM_OpenWindowWithPage(benchmark::State& state, bool timesPage) {
    ShownPage shown(QStringLiteral(R"(<VYN><BOX id="caller"/></VYN>)"));
    WidgetModel* caller = shown.page->findDescendantOfExactType(nullptr, QStringLiteral("caller"));
    const QString text = bench::thousandElementPage();
    for (auto _ : state) {
        if (!timesPage)
            state.PauseTiming();
        auto inner = std::make_shared<FrameworkModel>(shown.page.get());
        inner->deserialize(bench::parse(text));
        if (!timesPage)
            state.ResumeTiming();
        ModalManagerModel::openPage(*caller, inner, QStringLiteral("900"), QStringLiteral("600"));
        // One frame builds and draws the window (its size is given); the next paints it.
        ShownPage::frames(2);
        state.PauseTiming();
        if (!bench::requireShown(
                state, bench::shownPixelsOf(*shown.window, shown.window->rect(), bench::kBoxColour) > 0,
                "the window's page was not painted"))
            return;
        ModalModel* window = shown.manager->manager()->windows().front().get();
        shown.manager->manager()->remove(window);
        // Closing and freeing the page is not part of opening it: its views go now, not in the next
        // timed frame.
        inner.reset();
        ShownPage::frames(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["elements"] = bench::kElements;
}
BENCHMARK_CAPTURE(BM_OpenWindowWithPage, withItsPage, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenWindowWithPage, pageBuiltBefore, false)->Unit(benchmark::kMillisecond);

void BM_DrawerAnimationFrame(benchmark::State& state) {
    test::AnimationClock animations;
    QString text = bench::thousandElementPage();
    text.replace(QStringLiteral("</VYN>"),
                 QStringLiteral(R"(<DRAWER side="left" size="300" handle="true" color="#FFFFFF">
                                   <COLUMN><BOX height="40" color="#3366CC"/><BOX height="40"/></COLUMN></DRAWER></VYN>)"));
    ShownPage shown(text);
    auto* page = dynamic_cast<FrameworkView*>(shown.manager->pageView());
    DrawerView* drawers = page ? page->drawerView() : nullptr;
    if (!drawers) {
        state.SkipWithError("no drawer");
        return;
    }
    const auto slide = [&] {
        animations.advance(16);
        bench::paintFrame();
    };
    drawers->openDrawer(QStringLiteral("left"));
    ShownPage::frames(1);
    if (!bench::requireShown(state, bench::changesShown(*shown.window, QRect(0, 0, 300, 800), slide),
                             "the slide was not painted"))
        return;
    drawers->closeDrawer(QStringLiteral("left"));
    animations.advance(1000);
    ShownPage::frames(2);
    bool open = false;
    qint64 frames = 0;
    for (auto _ : state) {
        // A slide of 400 ms at 60 frames a second; then the other way.
        if (frames % 26 == 0) {
            state.PauseTiming();
            open = !open;
            if (open)
                drawers->openDrawer(QStringLiteral("left"));
            else
                drawers->closeDrawer(QStringLiteral("left"));
            ShownPage::frames(1);
            state.ResumeTiming();
        }
        ++frames;
        slide();
    }
}
BENCHMARK(BM_DrawerAnimationFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runPageBenchmarks(argc, argv, [] { vyn::registerPanelViews(); });
}
