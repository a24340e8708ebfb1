// A line chart of 10,000 points, on a numeric and on a category x axis: its plan made from the chart
// model and painted into an image, as a build and a paint of the chart view do. Target: under 30 ms.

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
#include <string>

namespace {

using namespace vyn;

constexpr int kPoints = 10000;

std::shared_ptr<test::FakePageModel> linePage(const char* axis) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string markup = std::string(R"(<VYN><CHART id="c"><XAXIS type=")") + axis + R"("/>
        <SERIES id="s" type="line" data="d" x="{data.x}" y="{data.y}" color="#1E88E5"/></CHART></VYN>)";
    document->load_string(markup.c_str());
    auto page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                      Scope::create(QStringLiteral("page")));
    page->deserialize(XmlElement::rootOf(document));
    return page;
}

/// `axis` is the x axis type; a category axis gets texts, one category per point.
void lineChart(benchmark::State& state, const char* axis) {
    const bool categories = std::string(axis) == "category";
    const auto page = linePage(axis);
    auto* chart = dynamic_cast<ChartModel*>(page->scope()->model(QStringLiteral("c")));
    if (!chart) {
        state.SkipWithError("no chart");
        return;
    }
    Data rows;
    for (int i = 0; i < kPoints; ++i)
        rows.add(Value::map(
            {{QStringLiteral("x"), categories ? Value(QStringLiteral("day %1").arg(i)) : Value(qint64(i))},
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

void BM_LineChartPlannedAndPainted(benchmark::State& state) {
    lineChart(state, "numeric");
}
BENCHMARK(BM_LineChartPlannedAndPainted)->Unit(benchmark::kMillisecond);

void BM_CategoryLineChartPlannedAndPainted(benchmark::State& state) {
    lineChart(state, "category");
}
BENCHMARK(BM_CategoryLineChartPlannedAndPainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        vyn::registerNonVisualElements();
        vyn::registerChartElements();
    });
}
