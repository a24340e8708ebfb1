// A table of 100,000 rows of 8 columns fed by a DATA source, shown offscreen: opening it up to the
// first frame that shows rows, one scroll step of a viewport down up to the next frame, sorting by a
// column, and the heap the shown table takes beyond its data for 1,000 to 100,000 rows.

#include "view_bench_main.h"

#include "datasources/datasource/data_source_elements.h"
#include "datasources/datasource/data_source_model.h"
#include "datasources/transform/transform_elements.h"
#include "observable/scope.h"
#include "support/fake_page_model.h"
#include "views/frame_scheduler.h"
#include "views/item_list_view.h"
#include "views/layout_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/table/row/table_row_view.h"
#include "widgets/table/table_elements.h"
#include "widgets/table/table_model.h"
#include "widgets/table/table_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <QCoreApplication>

#include <malloc.h>

#include <memory>

namespace {

using namespace vyn;

constexpr int kColumns = 8;

QString tableMarkup() {
    QString header;
    QString row;
    for (int c = 0; c < kColumns; ++c) {
        header += QStringLiteral(R"(<TD sort="c%1"><TEXT value="Column %1"/></TD>)").arg(c);
        row += QStringLiteral(R"(<TD><TEXT value="{data.c%1}"/></TD>)").arg(c);
    }
    return QStringLiteral(
               R"(<VYN><DATA id="rows" maxrecords="1000000"/><TABLE id="t" data="rows" pagesize="1000000"><TH>)") +
           header + QStringLiteral("</TH><TR>") + row + QStringLiteral("</TR></TABLE></VYN>");
}

Data makeRows(int count) {
    ValueList rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto map = std::make_shared<ValueMap>();
        for (int c = 0; c < kColumns; ++c)
            map->insert(QStringLiteral("c%1").arg(c),
                        Value(QString::number((i * 7919 + c * 104729) % 1000003)));
        rows.push_back(Value(map));
    }
    return Data(Value(std::make_shared<ValueList>(std::move(rows))));
}

XmlElement parseBenchMarkup(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    document->load_buffer(utf8.constData(), size_t(utf8.size()));
    return XmlElement::rootOf(document);
}

/// A page with the table, its DATA source holding `rows`.
struct TablePage {
    explicit TablePage(const Data& rows) {
        page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                     Scope::create(QStringLiteral("page")));
        page->deserialize(parseBenchMarkup(tableMarkup()));
        auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
        table = std::static_pointer_cast<TableModel>(page->children().front());
        if (source)
            [](DataSourceModel* s, Data r) -> QCoro::Task<> { co_await s->onSuccess(r); }(source, rows);
        QCoreApplication::processEvents();
    }
    ~TablePage() {
        window.reset();
        page->dispose();
    }

    /// Shows the table and runs frames until rows show; false when they do not.
    bool open() {
        window = std::make_unique<ViewWindow>();
        window->resize(1280, 800);
        window->setRootView(ViewFactory::create(table, window.get()));
        window->show();
        for (int i = 0; i < 8; ++i) {
            FrameScheduler::instance().pumpFrame();
            if (view() && view()->rowView(0) && table->measuredRowSize)
                return true;
        }
        return false;
    }
    TableView* view() const { return window ? dynamic_cast<TableView*>(window->rootView()) : nullptr; }

    std::shared_ptr<test::FakePageModel> page;
    std::shared_ptr<TableModel> table;
    std::unique_ptr<ViewWindow> window;
};

void BM_TableOpens100000Rows(benchmark::State& state) {
    const Data rows = makeRows(100000);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<TablePage>(rows);
        state.ResumeTiming();
        if (!page->open()) {
            state.SkipWithError("the table showed no rows");
            return;
        }
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableOpens100000Rows)->Unit(benchmark::kMillisecond);

void BM_TableScrollsAViewportDown(benchmark::State& state) {
    TablePage page(makeRows(100000));
    if (!page.open()) {
        state.SkipWithError("the table showed no rows");
        return;
    }
    TableView* view = page.view();
    ScrollController& rows = view->verticalController();
    const double step = view->rowsThatFit() * page.table->heights()[QStringLiteral("row")];
    for (auto _ : state) {
        rows.jumpTo(rows.offset() + step);
        FrameScheduler::instance().pumpFrame();
    }
    state.counters["rows"] = 100000;
    state.counters["row_views"] = double(view->rowList()->viewCount());
}
BENCHMARK(BM_TableScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_TableSorts100000Rows(benchmark::State& state) {
    TablePage page(makeRows(100000));
    int column = 0;
    for (auto _ : state) {
        [](TableModel* t, int c) -> QCoro::Task<> { co_await t->onSort(c); }(page.table.get(), column);
        column = (column + 1) % kColumns;
    }
}
BENCHMARK(BM_TableSorts100000Rows)->Unit(benchmark::kMillisecond);

/// The heap the shown table takes beyond its data, per 1,000 rows of data: it follows the window, so
/// the figure falls as the rows grow.
void BM_TableHeapPer1000Rows(benchmark::State& state) {
    const int count = int(state.range(0));
    double beyondData = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Data rows = makeRows(count);
        TablePage page(rows);
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        page.open();
        page.view()->verticalController().jumpTo(count * 19.0);
        FrameScheduler::instance().pumpFrame();
        state.PauseTiming();
        beyondData = double(mallinfo2().uordblks) - double(before);
        state.ResumeTiming();
    }
    state.counters["table_heap_kB"] = beyondData / 1024;
    state.counters["heap_per_1000_rows_kB"] = beyondData / 1024 / (count / 1000.0);
}
BENCHMARK(BM_TableHeapPer1000Rows)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        registerNonVisualElements();
        registerFrameworkElements();
        registerDataSourceElements();
        registerTransformElements();
        registerTextElements();
        registerLayoutViews();
        registerTextViews();
        registerTableElements();
        registerTableViews();
    });
}
