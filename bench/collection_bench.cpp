// A list of 100,000 rows (of one height, and of heights that vary with their texts) and a grid of 10,000
// tiles fed by a DATA source, shown offscreen: opening each up to the first painted frame that shows
// items, one scroll step of a viewport down up to the painted frame that shows the next items, and the
// heap each takes beyond its data as the rows grow (it follows the window, not the rows). Beside the
// grid, the anchor: a QListView in icon mode showing the same tiles.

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
#include "widgets/grid/grid_elements.h"
#include "widgets/grid/grid_model.h"
#include "widgets/grid/grid_view.h"
#include "widgets/list/list_elements.h"
#include "widgets/list/list_model.h"
#include "widgets/list/list_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QListView>
#include <QScrollBar>

#include <memory>

namespace {

using namespace vyn;

// The item height of 40 is also the height of the band `firstLine()` checks for ink, so keep the
// two in step. `maxrecords` lies above the largest row count used here, 100,000.
const QString kListMarkup = QStringLiteral(R"(<VYN><DATA id="rows" maxrecords="1000000"/>
    <LIST id="c" data="rows"><ITEM id="p" height="40"><TEXT value="{p.data.name}"/><TEXT value="{p.data.city}"/></ITEM></LIST></VYN>)");
// Items as long as their texts: one line, several lines, a few lines, over and over.
const QString kVaryingListMarkup = QStringLiteral(R"(<VYN><DATA id="rows" maxrecords="1000000"/>
    <LIST id="c" data="rows"><ITEM id="p"><TEXT value="{p.data.name}"/><TEXT value="{p.data.note}"/></ITEM></LIST></VYN>)");
// The tile size of 160 by 120 is repeated in `plainGrid` and `plainFirstTile`; change all three
// together, or the anchor no longer shows the same grid.
const QString kGridMarkup = QStringLiteral(R"(<VYN><DATA id="rows" maxrecords="1000000"/>
    <GRID id="c" data="rows"><ITEM id="p" width="160" height="120"><TEXT value="{p.data.name}"/><TEXT value="{p.data.city}"/></ITEM></GRID></VYN>)");

// Shared by the page's rows and by `PlainTiles`, so that both grids draw the same texts.
QString nameOf(int row) {
    return QStringLiteral("Person %1").arg(row);
}

// Scatters the row numbers: row 200 gives 1,583,800 % 1,000,003 = 583,797. Since 7919 and
// 1,000,003 have no common factor, no two rows below 1,000,003 share a city. The product is an int
// and fits up to row 271,181, well above the 99,999 reached here.
QString cityOf(int row) {
    return QString::number((row * 7919) % 1000003);
}

// Makes the same rows for the same count, so runs can be compared. The `note` field is filled for
// the fixed-height list and the grid too, though only the varying list's markup reads it.
Data makeCollectionRows(int count) {
    ValueList rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto map = std::make_shared<ValueMap>();
        map->insert(QStringLiteral("name"), Value(nameOf(i)));
        map->insert(QStringLiteral("city"), Value(cityOf(i)));
        // Static, so the three texts are built once and not for each of up to 100,000 rows.
        static const QString notes[] = {
            QStringLiteral("Short."),
            QStringLiteral(
                "A long note that wraps over several lines of the list, as notes written by people do "
                "when they have a lot to say about the row they belong to and keep going, and going, "
                "well past the width of the window, so that the row takes three or four lines where "
                "the rows around it take one or two, which is what the list has to measure.")
                .repeated(2),
            QStringLiteral("A note of middling length, over two lines.")};
        // Rows 0, 3, 6 get the short note, rows 1, 4, 7 the long one and rows 2, 5, 8 the middling
        // one, so any window of three rows or more mixes the heights.
        map->insert(QStringLiteral("note"), Value(notes[i % 3]));
        rows.push_back(Value(map));
    }
    return Data(Value(std::make_shared<ValueList>(std::move(rows))));
}

/// A page with a list or a grid, its DATA source holding `rows`.
struct CollectionPage {
    // Builds the models and feeds them, without a window. The markup is read first, because the
    // source can be found in the scope under "rows" only once the page is deserialized.
    CollectionPage(const QString& markup, const Data& rows) {
        page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                     Scope::create(QStringLiteral("page")));
        auto document = std::make_shared<pugi::xml_document>();
        const QByteArray utf8 = markup.toUtf8();
        document->load_buffer(utf8.constData(), size_t(utf8.size()));
        page->deserialize(XmlElement::rootOf(document));
        // Taken as the page's first child, although DATA stands before it in the markup. `open()`
        // and the casts in `collectionHeap` count on this being the LIST or the GRID.
        collection = page->children().front();
        // The coroutine gets the source and the rows as parameters, not as captures: parameters
        // are copied into its frame, while captures would die with the temporary lambda if it
        // suspends. The task is not awaited; a QCoro task starts running at once.
        if (auto* source =
                dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows"))))
            [](DataSourceModel* s, Data r) -> QCoro::Task<> { co_await s->onSuccess(r); }(source, rows);
        // Gives work posted while the rows were fed a turn before the page is opened.
        QCoreApplication::processEvents();
    }
    // The window goes first, so that the views are destroyed while the models they show still
    // exist; only then is the page disposed.
    ~CollectionPage() {
        window.reset();
        page->dispose();
    }

    /// Shows the collection and runs painted frames until its first item shows; false when none does.
    bool open() {
        window = std::make_unique<ViewWindow>();
        window->resize(1280, 800);
        window->setRootView(ViewFactory::create(collection, window.get()));
        window->show();
        // Items need not be there after the first frame, so up to eight are run. A view for item 0
        // (for a grid, its first line of tiles) counts as showing; the callers check the actual
        // paint by the ink in `firstLine()`.
        for (int i = 0; i < 8; ++i) {
            frame();
            if (list() && list()->itemList() && list()->itemList()->viewAt(0))
                return true;
            if (grid() && grid()->lineList() && grid()->lineList()->viewAt(0))
                return true;
        }
        return false;
    }
    void frame() { bench::paintFrame(); }
    /// The band of the window the first line of items takes.
    QRect firstLine() const { return {0, 0, window->width(), 40}; }
    // Null before `open()` has made the window, and null when the root view is of another type;
    // `open()` and the accessors below use that to tell a list from a grid.
    ListLayoutView* list() const {
        return window ? dynamic_cast<ListLayoutView*>(window->rootView()) : nullptr;
    }
    GridView* grid() const { return window ? dynamic_cast<GridView*>(window->rootView()) : nullptr; }
    // Takes a page that is not a list to be a grid, without a null check, so call this and
    // `items()` only once `open()` has made the view.
    ScrollController& controller() const { return list() ? list()->controller() : grid()->controller(); }
    // A grid keeps its lines of tiles in an `ItemListView`, so for a grid the views counted here
    // are lines, not tiles.
    ItemListView* items() const { return list() ? list()->itemList() : grid()->lineList(); }

    std::shared_ptr<test::FakePageModel> page;
    WidgetModel::Ptr collection;
    std::unique_ptr<ViewWindow> window;
};

// The rows are made once and shared by all runs; each run gets a page of its own, so no opening
// profits from views made by an earlier one.
void collectionOpens(benchmark::State& state, const QString& markup, int count) {
    const Data rows = makeCollectionRows(count);
    bench::timeOpening(
        state,
        [&] {
            // Reading the markup and feeding the source are left out of the time; what is measured
            // here is `open()`.
            state.PauseTiming();
            auto page = std::make_unique<CollectionPage>(markup, rows);
            state.ResumeTiming();
            return page->open() ? std::move(page) : nullptr;
        },
        [](CollectionPage& page) { return bench::showsInk(*page.window, page.firstLine()); },
        "the first items were not painted");
}

// Opens one page and scrolls it over and over; the opening is not part of the measured steps.
void collectionScrolls(benchmark::State& state, const QString& markup, int count) {
    CollectionPage page(markup, makeCollectionRows(count));
    if (!page.open()) {
        state.SkipWithError("nothing showed");
        return;
    }
    ScrollController& controller = page.controller();
    // The height `open()` gives the window, so a step brings a whole new screen of items.
    const double step = 800;
    const auto scroll = [&] {
        const double next = controller.offset() + step;
        // Starts over at the top past 90% of the extent, so every step has a full screen to move.
        // With 100,000 items of 40 and no gaps, the extent is 4,000,000 - 800 = 3,999,200 and the
        // limit 3,599,280: offset 3,599,200 is still shown, 3,600,000 becomes 0. The extent is
        // read anew at each step, not kept from the start.
        controller.jumpTo(next > 0.9 * page.items()->metrics().maxScrollExtent ? 0 : next);
        page.frame();
    };
    bench::timeSteps(state, *page.window, page.firstLine(), scroll, "the step did not paint the next items");
    state.counters["rows"] = count;
    // Stands beside `rows` to show how many views are alive after the scrolling.
    state.counters["item_views"] = double(page.items()->viewCount());
}

// The result is in the counters, not in the time, since the work runs with the timer paused. Rows
// and page are made before the heap is measured, so the figure holds what opening and scrolling
// add.
void collectionHeap(benchmark::State& state, const QString& markup) {
    const int count = int(state.range(0));
    double beyondData = 0;
    std::size_t models = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Data rows = makeCollectionRows(count);
        CollectionPage page(markup, rows);
        beyondData = bench::heapAddedBy([&] {
            page.open();
            // Jumps to the middle so that the figure also covers what a far jump leaves behind,
            // not just the first screen.
            page.controller().jumpTo(page.items()->metrics().maxScrollExtent / 2);
            page.frame();
        });
        // One of the two casts is null, so the count comes from whichever model the page holds. It
        // tells whether item models grow with the rows.
        if (auto* list = dynamic_cast<ListModel*>(page.collection.get()))
            models = list->items().size();
        if (auto* grid = dynamic_cast<GridModel*>(page.collection.get()))
            models = grid->items().size();
        state.ResumeTiming();
    }
    state.counters["heap_kB"] = beyondData / 1024;
    state.counters["item_models"] = double(models);
}

void BM_ListOpens100000Rows(benchmark::State& state) {
    collectionOpens(state, kListMarkup, 100000);
}
BENCHMARK(BM_ListOpens100000Rows)->Unit(benchmark::kMillisecond);

void BM_ListScrollsAViewportDown(benchmark::State& state) {
    collectionScrolls(state, kListMarkup, 100000);
}
BENCHMARK(BM_ListScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_ListHeap(benchmark::State& state) {
    collectionHeap(state, kListMarkup);
}
// The arguments are the row counts read by `state.range(0)`. One iteration is enough, because the
// heap is counted and not averaged.
BENCHMARK(BM_ListHeap)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_VaryingListOpens100000Rows(benchmark::State& state) {
    collectionOpens(state, kVaryingListMarkup, 100000);
}
BENCHMARK(BM_VaryingListOpens100000Rows)->Unit(benchmark::kMillisecond);

void BM_VaryingListScrollsAViewportDown(benchmark::State& state) {
    collectionScrolls(state, kVaryingListMarkup, 100000);
}
BENCHMARK(BM_VaryingListScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_VaryingListHeap(benchmark::State& state) {
    collectionHeap(state, kVaryingListMarkup);
}
BENCHMARK(BM_VaryingListHeap)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_GridOpens10000Tiles(benchmark::State& state) {
    collectionOpens(state, kGridMarkup, 10000);
}
BENCHMARK(BM_GridOpens10000Tiles)->Unit(benchmark::kMillisecond);

// The anchor: the tiles in a QListView in icon mode, each the name over the city on a grid of the
// tiles' size.

class PlainTiles final : public QAbstractListModel {
public:
    explicit PlainTiles(int count)
        : m_count(count) {}
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }
    // Roles other than the text get an empty value, which leaves font, colours and size to the
    // view's defaults.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QStringLiteral("%1\n%2").arg(nameOf(index.row()), cityOf(index.row()));
    }

private:
    int m_count;
};

// The view does not take ownership of the model, so `tiles` has to outlive the returned grid; the
// benchmarks declare it first for that reason.
std::unique_ptr<QListView> plainGrid(PlainTiles& tiles) {
    auto grid = std::make_unique<QListView>();
    grid->setViewMode(QListView::IconMode);
    grid->setGridSize(QSize(160, 120));
    // Lets the view take one size for all items instead of asking for each of the 10,000.
    grid->setUniformItemSizes(true);
    // Icon mode would otherwise let the tiles be dragged about.
    grid->setMovement(QListView::Static);
    grid->setResizeMode(QListView::Adjust);
    grid->setModel(&tiles);
    grid->resize(1280, 800);
    grid->show();
    bench::paintPending();
    return grid;
}

// The viewport lies inside the view's frame, so its origin is mapped into the view's own
// coordinates, in which the ink is looked for.
QRect plainFirstTile(QListView& grid) {
    return {grid.viewport()->mapTo(&grid, QPoint(0, 0)), QSize(160, 120)};
}

// The model is made once, while making, filling and showing the view all fall within the opening.
void BM_QListViewIconModeOpens10000Tiles(benchmark::State& state) {
    PlainTiles tiles(10000);
    bench::timeOpening(
        state, [&] { return plainGrid(tiles); },
        [](QListView& grid) { return bench::showsInk(grid, plainFirstTile(grid)); },
        "the first tile was not painted");
}
BENCHMARK(BM_QListViewIconModeOpens10000Tiles)->Unit(benchmark::kMillisecond);

void BM_GridScrollsAViewportDown(benchmark::State& state) {
    collectionScrolls(state, kGridMarkup, 10000);
}
BENCHMARK(BM_GridScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_QListViewIconModeScrollsAViewportDown(benchmark::State& state) {
    PlainTiles tiles(10000);
    auto grid = plainGrid(tiles);
    QScrollBar* bar = grid->verticalScrollBar();
    const auto scroll = [&] {
        const int next = bar->value() + 800;
        // The same step and the same return to the top past 90% as in `collectionScrolls`, so the
        // two scroll figures can be compared.
        bar->setValue(next > int(0.9 * bar->maximum()) ? 0 : next);
        bench::paintPending();
    };
    bench::timeSteps(state, *grid, {0, 0, grid->width(), 40}, scroll,
                     "the step did not paint the next tiles");
}
BENCHMARK(BM_QListViewIconModeScrollsAViewportDown)->Unit(benchmark::kMicrosecond);

void BM_GridHeap(benchmark::State& state) {
    collectionHeap(state, kGridMarkup);
}
BENCHMARK(BM_GridHeap)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Registers the elements the markups name and the views `ViewFactory` makes for them. An element
// added to a markup above needs its registration here as well.
int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        registerNonVisualElements();
        registerFrameworkElements();
        registerDataSourceElements();
        registerTransformElements();
        registerTextElements();
        registerLayoutViews();
        registerTextViews();
        registerListElements();
        registerListViews();
        registerGridElements();
        registerGridViews();
    });
}
