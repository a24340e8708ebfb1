// A page of about 1,000 elements (nested rows and columns of boxes) built from its template text, laid
// out and painted offscreen; then the frame that follows a change of one bound value.

#include "bench_pages.h"
#include "shown_page.h"

#include "layout/screen_size.h"
#include "observable/application_context.h"
#include "support/fake_page_model.h"
#include "support/test_application.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/variable/variable_model.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

using namespace vyn;

using bench::kElements;
using bench::parse;
using bench::ShownPage;

void paint(ViewWindow& window, QImage& image) {
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_BuildLayoutRenderPage(benchmark::State& state) {
    const QString text = bench::thousandElementPage();
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto shown =
            std::make_unique<ShownPage>(text, QSize(1280, 800), QStringList{QStringLiteral("v.value")});
        paint(*shown->window, image);
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = kElements;
    state.counters["per_element"] =
        benchmark::Counter(double(kElements) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildLayoutRenderPage)->Unit(benchmark::kMillisecond);

// The share of the whole that building the models from the template takes.
void BM_ModelsOfPage(benchmark::State& state) {
    const QString text = bench::thousandElementPage();
    for (auto _ : state) {
        auto page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                          Scope::create(QStringLiteral("page")));
        page->deserialize(parse(text));
        state.PauseTiming();
        page->dispose();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelsOfPage)->Unit(benchmark::kMillisecond);

// The share that painting the laid-out page takes.
void BM_PaintPage(benchmark::State& state) {
    ShownPage shown(bench::thousandElementPage(), QSize(1280, 800), {QStringLiteral("v.value")});
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paint(*shown.window, image);
    }
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_OneValueFrame(benchmark::State& state) {
    ShownPage shown(bench::thousandElementPage(), QSize(1280, 800), {QStringLiteral("v.value")});
    shown.window->show();
    QCoreApplication::processEvents();
    VariableModel* variable = nullptr;
    for (const auto& child : shown.page->children())
        if (auto* v = dynamic_cast<VariableModel*>(child.get()))
            variable = v;
    int width = 20;
    for (auto _ : state) {
        width = width == 20 ? 30 : 20;
        variable->setValue(QString::number(width));
        FrameScheduler::instance().pumpFrame();
        // Paints what the frame marked (the window is shown offscreen).
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OneValueFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runPageBenchmarks(argc, argv);
}
