// A table of 100,000 rows of 8 columns fed by a DATA source, shown offscreen: opening it up to the
// first painted frame that shows rows, one scroll step of a viewport down up to the painted frame that
// shows the next rows, sorting by a column up to the painted frame, and the heap the shown table takes beyond
// its data for 1,000 to 100,000 rows. Beside each, the anchor: a QTableView over the same rows, doing the
// same.

#include "shown_page.h"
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
#include "widgets/table/header/table_header_view.h"
#include "widgets/table/row/table_row_view.h"
#include "widgets/table/table_elements.h"
#include "widgets/table/table_model.h"
#include "widgets/table/table_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <array>
#include <memory>

namespace {

using namespace vyn;

// The markup, the generated rows and the anchor's model all take their column count from here, so
// both tables show the same cells.
constexpr int kColumns = 8;

// One arg() call fills both %1 of a header cell: for c = 3 it gives sort="c3" and "Column 3", and
// the row cell reads {data.c3}. These keys must match the ones makeRows() inserts. Both limits in
// the markup lie above the largest row count used here, 100,000.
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

// Depends on row and column alone, so both tables get equal texts. The remainder breaks the rising
// order: in column 0, row 126 gives 997794 and row 127 gives 5710, so a sort has rows to move. The
// int product holds for the 100,000 rows used here, but would overflow past about row 271,000.
QString cellText(int row, int column) {
    return QString::number((row * 7919 + column * 104729) % 1000003);
}

// Each row is a map of its own with the keys c0 to c7. The count must not be negative, as it is
// cast to size_t for the reserve.
Data makeRows(int count) {
    ValueList rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto map = std::make_shared<ValueMap>();
        for (int c = 0; c < kColumns; ++c)
            map->insert(QStringLiteral("c%1").arg(c), Value(cellText(i, c)));
        rows.push_back(Value(map));
    }
    return Data(Value(std::make_shared<ValueList>(std::move(rows))));
}

// load_buffer copies the bytes, so the UTF-8 buffer may go when this returns; the element is made
// from the shared document.
XmlElement parseBenchMarkup(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    document->load_buffer(utf8.constData(), size_t(utf8.size()));
    return XmlElement::rootOf(document);
}

/// A page with the table, its DATA source holding `rows`.
struct TablePage {
    // Deserializing comes first, since it makes both the source looked up by its id and the
    // children. The static cast is unchecked: it rests on the table being the page's first child,
    // although DATA stands before it in the markup.
    explicit TablePage(const Data& rows) {
        page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                     Scope::create(QStringLiteral("page")));
        page->deserialize(parseBenchMarkup(tableMarkup()));
        auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
        table = std::static_pointer_cast<TableModel>(page->children().front());
        // The coroutine takes the pointer and the rows as parameters, not captures, so they live
        // in its frame and outlast the temporary lambda. A QCoro task starts at once and runs on
        // when its Task object is dropped.
        if (source)
            [](DataSourceModel* s, Data r) -> QCoro::Task<> { co_await s->onSuccess(r); }(source, rows);
        // Events already posted are handled here, so that open() does not have to pay for them.
        QCoreApplication::processEvents();
    }
    // Left to the member destructors, the window would go only after dispose(), with its views
    // still over disposed models.
    ~TablePage() {
        window.reset();
        page->dispose();
    }

    /// Shows the table and runs frames until rows show, then paints them; false when none shows.
    bool open() {
        window = std::make_unique<ViewWindow>();
        window->resize(1280, 800);
        window->setRootView(ViewFactory::create(table, window.get()));
        window->show();
        // Stops at the first frame after which row 0 has a view and the row size is measured, so
        // opening takes just the frames it needs; the bound of 8 ends the wait for a table that
        // never shows rows.
        for (int i = 0; i < 8; ++i) {
            bench::paintFrame();
            if (view() && view()->rowView(0) && table->measuredRowSize)
                return true;
        }
        return false;
    }
    // Null before open() and when the root view is not a TableView; firstRow() and the benchmarks
    // use it unchecked, so they need open() first.
    TableView* view() const { return window ? dynamic_cast<TableView*>(window->rootView()) : nullptr; }
    /// The band of the window the first row below the header takes.
    QRect firstRow() const {
        // The header's bottom edge is mapped into window coordinates: a header 30 high at the
        // window's top gives a band starting at y = 30.
        QWidget* header = view()->headerView();
        const int top = header->mapTo(window.get(), QPoint(0, header->height())).y();
        return {0, top, window->width(), int(table->heights()[QStringLiteral("row")])};
    }

    std::shared_ptr<test::FakePageModel> page;
    std::shared_ptr<TableModel> table;
    std::unique_ptr<ViewWindow> window;
};

// The anchor: the same rows in a plain QTableView, as a Qt program shows a long table.

/// The rows as plain texts, 8 columns to a row, and a header naming them.
class PlainRows final : public QAbstractTableModel {
public:
    // All texts are made up front, so data() only hands out implicitly shared strings and no
    // formatting falls into the timed painting.
    explicit PlainRows(int count) {
        m_rows.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < kColumns; ++c)
                m_rows[std::size_t(i)][std::size_t(c)] = cellText(i, c);
    }
    // A valid parent is a cell, and cells of a flat table have no children, hence 0 here and in
    // columnCount().
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_rows[std::size_t(index.row())][std::size_t(index.column())];
    }
    // Sections count from 0, giving the same "Column 0" to "Column 7" as the markup's header.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QStringLiteral("Column %1").arg(section);
    }

private:
    std::vector<std::array<QString, kColumns>> m_rows;
};

/// A QTableView of the window's size over `rows`, its columns sharing the width.
std::unique_ptr<QTableView> plainTable(PlainRows& rows) {
    // The view does not own its model, so the rows must outlive the returned table; callers
    // declare them first.
    auto table = std::make_unique<QTableView>();
    table->setModel(&rows);
    table->verticalHeader()->hide();
    // Fixed rows keep the default height, so the view does not size them by their contents.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->resize(1280, 800);
    table->show();
    bench::paintPending();
    return table;
}

// indexAt() and visualRect() work in viewport coordinates, where the header is left out, so the
// corner is mapped to the table before the band is used on the whole widget. The point (1, 1) lies
// just inside the top left visible cell.
QRect plainFirstRow(QTableView& table) {
    const QRect cell = table.visualRect(table.indexAt(QPoint(1, 1)));
    return {table.viewport()->mapTo(&table, cell.topLeft()), QSize(table.width(), cell.height())};
}

void BM_TableOpens100000Rows(benchmark::State& state) {
    // Made once and used by every iteration; building the page is paused out below, so the timer
    // runs from open() on.
    const Data rows = makeRows(100000);
    bench::timeOpening(
        state,
        [&] {
            state.PauseTiming();
            auto page = std::make_unique<TablePage>(rows);
            state.ResumeTiming();
            return page->open() ? std::move(page) : nullptr;
        },
        [](TablePage& page) { return bench::showsInk(*page.window, page.firstRow()); },
        "the first row was not painted");
}
BENCHMARK(BM_TableOpens100000Rows)->Unit(benchmark::kMillisecond);

void BM_QTableViewOpens100000Rows(benchmark::State& state) {
    // The model is filled before timing, while creating the widget and attaching the model belong
    // to the opening.
    PlainRows rows(100000);
    bench::timeOpening(
        state, [&] { return plainTable(rows); },
        [](QTableView& table) { return bench::showsInk(table, plainFirstRow(table)); },
        "the first row was not painted");
}
BENCHMARK(BM_QTableViewOpens100000Rows)->Unit(benchmark::kMillisecond);

void BM_TableScrollsAViewportDown(benchmark::State& state) {
    TablePage page(makeRows(100000));
    if (!page.open()) {
        state.SkipWithError("the table showed no rows");
        return;
    }
    TableView* view = page.view();
    ScrollController& rows = view->verticalController();
    // The height of the rows that fit: 30 rows of 24 pixels would give a step of 720.
    const double step = view->rowsThatFit() * page.table->heights()[QStringLiteral("row")];
    const auto scroll = [&] {
        rows.jumpTo(rows.offset() + step);
        bench::paintFrame();
    };
    bench::timeSteps(state, *page.window, page.firstRow(), scroll, "the step did not paint the next rows");
    state.counters["rows"] = 100000;
    // Read after the steps, it tells how many row views the table holds for its 100,000 rows once
    // it has scrolled.
    state.counters["row_views"] = double(view->rowList()->viewCount());
}
BENCHMARK(BM_TableScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_QTableViewScrollsAViewportDown(benchmark::State& state) {
    PlainRows rows(100000);
    auto table = plainTable(rows);
    QScrollBar* bar = table->verticalScrollBar();
    const auto scroll = [&] {
        // Goes back to the top before the end, since a bar at its maximum would not move and
        // nothing would be repainted. With a page step of 30 and a maximum of 99970, a bar at
        // 99940 returns to 0.
        bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        bench::paintPending();
    };
    bench::timeSteps(state, *table, plainFirstRow(*table), scroll, "the step did not paint the next rows");
}
BENCHMARK(BM_QTableViewScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_TableSorts100000Rows(benchmark::State& state) {
    TablePage page(makeRows(100000));
    if (!page.open()) {
        state.SkipWithError("the table showed no rows");
        return;
    }
    int column = 0;
    const auto sort = [&] {
        // The column is passed by value, so advancing it below does not affect a sort still under
        // way.
        [](TableModel* t, int c) -> QCoro::Task<> { co_await t->onSort(c); }(page.table.get(), column);
        bench::paintFrame();
        // Runs 0 to 7 and round again, so each step sorts by another column than the step before.
        column = (column + 1) % kColumns;
    };
    // The first rows: the first alone may stay where it was.
    const QRect first = page.firstRow();
    // Only the bottom edge moves, by two heights, so the band covers three rows: one of 24 pixels
    // becomes 72.
    bench::timeSteps(state, *page.window, first.adjusted(0, 0, 0, 2 * first.height()), sort,
                     "the sort did not paint the first rows");
}
BENCHMARK(BM_TableSorts100000Rows)->Unit(benchmark::kMillisecond);

// A kB is 1024 bytes here: 512,000 bytes over 10,000 rows report 500 in all and 50 per 1,000 rows.
void reportTableHeap(benchmark::State& state, double bytes, int rows) {
    state.counters["table_heap_kB"] = bytes / 1024;
    state.counters["heap_per_1000_rows_kB"] = bytes / 1024 / (rows / 1000.0);
}

/// The heap the shown table takes beyond its data, per 1,000 rows of data: it follows the window, so
/// the figure falls as the rows grow.
void BM_TableHeapPer1000Rows(benchmark::State& state) {
    const int count = int(state.range(0));
    double beyondData = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Data rows = makeRows(count);
        // Data and page exist before heapAddedBy() starts, which keeps them out of the figure, and
        // the page outlives the call, so its window is still held when the call ends.
        TablePage page(rows);
        state.ResumeTiming();
        beyondData = bench::heapAddedBy([&] {
            page.open();
            page.view()->verticalController().jumpTo(count * 19.0);
            bench::paintFrame();
        });
    }
    reportTableHeap(state, beyondData, count);
}
// The result is the heap counter, of which the last iteration's value is kept, so one iteration is
// enough.
BENCHMARK(BM_TableHeapPer1000Rows)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_QTableViewHeapPer1000Rows(benchmark::State& state) {
    const int count = int(state.range(0));
    double beyondData = 0;
    for (auto _ : state) {
        PlainRows rows(count);
        // Declared outside the callable so that the view is still alive when the call ends, and
        // after the rows so that it is destroyed before its model.
        std::unique_ptr<QTableView> table;
        beyondData = bench::heapAddedBy([&] {
            table = plainTable(rows);
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
            bench::paintPending();
        });
    }
    reportTableHeap(state, beyondData, count);
}
BENCHMARK(BM_QTableViewHeapPer1000Rows)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The markup's elements and the views showing them are registered in this callback, which has to
// run before the first TablePage is built.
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
