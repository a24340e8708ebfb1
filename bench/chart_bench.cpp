// A line chart of 10,000 points: its plan made from the chart model and painted into an image, as a
// build and a paint of the chart view do.

#include "view_bench_main.h"
#include "observable/application_context.h"
#include "observable/scope.h"
#include "support/fake_page_model.h"
#include "support/test_application.h"
#include "widgets/chart/chart_model.h"
#include "widgets/chart/chart_painter.h"
#include "widgets/chart/chart_plan.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

using namespace vyn;

constexpr int kPoints = 10000;

std::shared_ptr<test::FakePageModel> linePage() {
    auto document = std::make_shared<pugi::xml_document>();
    document->load_string(R"(<VYN><CHART id="c"><XAXIS type="numeric"/>
        <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}" color="#1E88E5"/></CHART></VYN>)");
    auto page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                      Scope::create(QStringLiteral("page")));
    page->deserialize(XmlElement::rootOf(document));
    return page;
}

void BM_LineChartPlannedAndPainted(benchmark::State& state) {
    const auto page = linePage();
    auto* chart = dynamic_cast<ChartModel*>(page->scope()->model(QStringLiteral("c")));
    if (!chart) {
        state.SkipWithError("no chart");
        return;
    }
    Data rows;
    for (int i = 0; i < kPoints; ++i)
        rows.add(Value::map({{QStringLiteral("x"), Value(qint64(i))},
                             {QStringLiteral("y"), Value(50 + 40 * std::sin(i / 100.0))}}));
    chart->takeRows(QStringLiteral("d"), rows);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const ChartPlan plan = ChartPlanner::plan(*chart);
        image.fill(Qt::white);
        QPainter painter(&image);
        ChartPainter(plan, QRectF(0, 0, 800, 600)).paint(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    page->dispose();
}
BENCHMARK(BM_LineChartPlannedAndPainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        vyn::registerNonVisualElements();
        vyn::registerChartElements();
    });
}
