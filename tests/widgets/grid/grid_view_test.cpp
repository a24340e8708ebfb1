// The grid on real pages fed by a GET source: how many items go to a line, items only for the lines in
// the window, the selection by tap, and the events that scroll it and export its rows.

#include "widgets/table/table_fixture.h"

#include "event/event_manager.h"
#include "support/view_host.h"
#include "views/item_list_view.h"
#include "views/layout_views.h"
#include "widgets/framework/page_services.h"
#include "widgets/grid/grid_elements.h"
#include "widgets/grid/grid_model.h"
#include "widgets/form/form_view.h"
#include "widgets/grid/grid_view.h"
#include "widgets/scrollshadow/scroll_shadow_view.h"
#include "support/fake_clock.h"
#include "widgets/text/text_view.h"

#include <QLineEdit>
#include <QTest>

#include <set>

namespace vyn::test {
namespace {

// An unset first width or height means the item gives no size of its own, and the grid has to
// choose one. `perLine` counts across the scroll direction: columns for an upright grid, rows for
// a sideways one.
struct GridCase {
    const char* what;
    int count;
    bool horizontal;
    Size available;
    std::optional<double> firstWidth;
    std::optional<double> firstHeight;
    int perLine;
    int lines;
};

// The whole number of items that fit makes a line, and lines are rounded up: 800 / 200 = 4 to a
// line, and 10 items need 3 lines. At 150 wide no item of 200 fits, but a line still takes 1,
// giving 10 lines. Sideways, the height counts: 300 / 100 = 3 to a line, so 7 items need 3.
// Without items there are 0 lines, though the line size is still worked out.
TEST(GridLayoutTest, ItemsToALineFollowTheItemSizeOrTheGridsSize) {
    const GridCase cases[] = {
        {"sized items", 10, false, {800, 600}, 200, 100, 4, 3},
        {"items sized by the grid", 10, false, {800, 600}, std::nullopt, std::nullopt, 4, 3},
        {"a grid narrower than an item", 10, false, {150, 600}, 200, 100, 1, 10},
        {"an item width of 0", 10, false, {800, 600}, 0, 100, 5, 2},
        {"a sideways grid", 7, true, {800, 300}, 200, 100, 3, 3},
        {"no items", 0, false, {800, 600}, 200, 100, 4, 0},
    };
    for (const GridCase& c : cases) {
        const GridLayout layout = GridLayout::of(c.count, c.horizontal, c.available, std::nullopt,
                                                 std::nullopt, c.firstWidth, c.firstHeight);
        EXPECT_EQ(layout.perLine, c.perLine) << c.what;
        EXPECT_EQ(layout.lines, c.lines) << c.what;
    }
    // The width the grid picks by itself agrees with the second case: 800 / 192.2 is about 4.16,
    // so 4 fit to a line.
    EXPECT_NEAR(GridLayout::of(10, false, {800, 600}, {}, {}, {}, {}).itemWidth, 192.2, 0.1);
}

/// Keeps what the page saves as files.
class GridSavingServices final : public IPageServices {
public:
    void fileSaveAs(const QByteArray& bytes, const QString& name) override { saved.append({name, bytes}); }
    // Name and bytes stay together in the order saved, so a test can tell a first export from a
    // second.
    QList<QPair<QString, QByteArray>> saved;
};

// Names count from 1 while grid positions count from 0, so position 4 shows N5. A count of 2 gives
// [{"name":"N1"},{"name":"N2"}].
QByteArray gridNamesJson(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i)
        json += QStringLiteral("%1{\"name\":\"N%2\"}").arg(i ? "," : "").arg(i + 1).toUtf8();
    return json + "]";
}

// Builds a page with a GET source through TableTest and shows its grid in a window through
// ViewHost.
class GridViewTest : public TableTest, protected ViewHost {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The element and view registrations come before a test makes its page, since both the
        // models and the views are looked up by what is registered.
        registerGridElements();
        registerLayoutViews();
        registerTextViews();
        registerFormViews();
        registerGridViews();
        waitForFonts();
        PageServices::setInstance(&services);
        // Gives each page a working event manager, made when the page is constructed. The factory
        // must be in place before the page is, or the events broadcast in the export test would
        // have nobody to deliver them.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
    }
    void TearDown() override {
        // The window goes first, while the services and page machinery its views may use are still
        // installed. The services pointer is cleared because it refers to a member of this
        // fixture.
        m_window.reset();
        FrameworkModel::setEventManagerFactory({});
        PageServices::setInstance(nullptr);
        TableTest::TearDown();
    }

    // Returns null when there is no grid with the id "g". ASSERT macros cannot be used in a
    // function that returns a value, so callers must check the result themselves.
    GridView* showGrid(const std::shared_ptr<FrameworkModel>& page, QSize size) {
        auto* grid = find<GridModel>(page.get(), QStringLiteral("g"));
        EXPECT_TRUE(grid);
        if (!grid)
            return nullptr;
        // Waits for at least one record as well as for an idle source, so that a grid that has not
        // started loading does not pass for a finished one. A page with no rows would run into the
        // time limit.
        EXPECT_TRUE(waitFor([&] { return grid->records().value_or(0) > 0 && !grid->busy(); }, 60000));
        auto* view = showModel<GridView>(grid->shared_from_this(), size);
        // Measuring the first item, laying out and building the lines take more than one pass, so
        // several frames go by before a test looks.
        for (int i = 0; i < 6; ++i)
            frame();
        return view;
    }

    // The grid keeps lines built beyond the edges of the window, so being visible is not enough:
    // the item's rectangle, mapped to the window, must also overlap it.
    std::vector<GridItemView*> shownItems() {
        std::vector<GridItemView*> out;
        for (GridItemView* item : findViews<GridItemView>(m_window.get())) {
            const QRect at(item->mapTo(m_window.get(), QPoint()), item->size());
            if (item->isVisibleTo(m_window.get()) && m_window->rect().intersects(at))
                out.push_back(item);
        }
        return out;
    }

    GridSavingServices services;
};

// The 200 by 100 item fixes the numbers used below: a window 800 wide takes 4 to a line, and line
// n starts at 100 * n pixels with position 4 * n.
const QString kGrid = QStringLiteral(R"X(
    <GRID id="g" data="rows"><ITEM id="proto" width="200" height="100"><TEXT value="{proto.data.name}"/></ITEM></GRID>)X");

TEST_F(GridViewTest, ItemsFillLinesOfEqualSharesAndATapSelects) {
    GridView* view = showGrid(tablePage(gridNamesJson(10), kGrid), QSize(800, 600));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->layout().perLine, 4);
    EXPECT_EQ(view->layout().lines, 3);
    const auto items = shownItems();
    ASSERT_EQ(items.size(), 10u) << "the last line holds 2 items and 2 empty places";
    for (GridItemView* item : items) {
        EXPECT_EQ(item->width(), 200);
        EXPECT_EQ(item->height(), 100);
    }
    GridModel* grid = view->grid();
    GridItemView* fifth = nullptr;
    for (GridItemView* item : items)
        if (item->mapTo(m_window.get(), QPoint()) == QPoint(0, 100))
            fifth = item;
    ASSERT_TRUE(fifth) << "the fifth item starts the second line";
    click(fifth->mapTo(m_window.get(), fifth->rect().center()));
    ASSERT_TRUE(grid->cachedItem(4)->selected().value_or(false));
    const Value row = grid->data();
    // The selection may come as a list of rows or as a single row, and either form is accepted
    // here.
    const Value first = row.isList() && !row.asList().empty() ? row.asList().front() : row;
    EXPECT_EQ(Data::readValue(first, QStringLiteral("name")), Value(QStringLiteral("N5")));
    // A second tap on the selected item takes the selection away again.
    click(fifth->mapTo(m_window.get(), fifth->rect().center()));
    EXPECT_TRUE(grid->data().isNone()) << "an empty row list";
}

// The pull starts near the top of a grid that is already at its start, so it cannot scroll and
// turns into a refresh. Event and end of refresh are both waited for, and afterwards the list must
// rest at offset 0.
TEST_F(GridViewTest, PullingPastTheFirstLineRunsOnpulldown) {
    GridView* view = showGrid(tablePage(gridNamesJson(100), QStringLiteral(R"X(
        <GRID id="g" data="rows" onpulldown="toast('pulled')">
          <ITEM id="proto" width="200" height="100"><TEXT value="{proto.data.name}"/></ITEM></GRID>)X")),
                              QSize(800, 600));
    ASSERT_TRUE(view && view->lineList());
    const PullToRefresh& pulls = view->lineList()->pullToRefresh();
    EXPECT_TRUE(pullDown({400, 50}, 200, pulls));
    EXPECT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("g: toast('pulled')")); }));
    EXPECT_TRUE(waitFor([&] { return !pulls.isRefreshing(); }));
    EXPECT_EQ(view->lineList()->metrics().pixels, 0);
}

TEST_F(GridViewTest, TenThousandTilesHaveItemsOnlyForTheWindow) {
    GridView* view = showGrid(tablePage(gridNamesJson(10000), kGrid), QSize(800, 600));
    ASSERT_TRUE(view);
    // The window shows 6 lines of 4, which is 24 items; the limit of 60 leaves room for some lines
    // built on either side but not for growth with the number of rows.
    EXPECT_LE(findViews<GridItemView>(view).size(), 60u);
    EXPECT_LE(view->grid()->items().size(), 60u);
    view->controller().jumpTo(100 * 1000.0);
    frame();
    frame();
    EXPECT_LE(findViews<GridItemView>(view).size(), 60u);
    EXPECT_LE(view->grid()->items().size(), 60u) << "items far from the window were let go";
    EXPECT_TRUE(view->grid()->cachedItem(4000)) << "line 1000 starts with item 4000";
}

// Rows whose item reads `selected` true publish the last such row after the first frame, also when their
// lines are far from the window; only the selected items are kept besides those of the window.
TEST_F(GridViewTest, ASelectedRowFarDownIsPublishedWithoutScrollingToIt) {
    GridView* view = showGrid(tablePage(selectableRows(3000, {40, 2500}), QStringLiteral(R"X(
        <GRID id="g" data="rows"><ITEM id="proto" width="200" height="100" selected="{proto.data.sel}">
          <TEXT value="{proto.data.name}"/></ITEM></GRID>)X")),
                              QSize(800, 600));
    ASSERT_TRUE(view);
    // A grid whose prototype has `selected` builds every row's item, a few a turn, after its source has
    // delivered and gone idle: thousands of them take seconds in a sanitized build on a busy machine.
    const auto published = [&] {
        // Accepts a single row or a non-empty list, so that the empty list of a grid still working
        // through its rows is not taken for the result.
        const Value data = view->grid()->data();
        return data.isMap() || (data.isList() && !data.asList().empty());
    };
    EXPECT_TRUE(waitFor(published, 60000));
    const Value data = view->grid()->data();
    const Value row = data.isList() && !data.asList().empty() ? data.asList().front() : data;
    ASSERT_TRUE(row.isMap()) << "the row of the last selected item";
    EXPECT_EQ(row.asMap().value(QStringLiteral("name")).toText(), QStringLiteral("N2500"));
    // The 60 allowed for the window in the test before, plus one for each of the 2 selected rows.
    EXPECT_LE(view->grid()->items().size(), 62u);
    ASSERT_TRUE(view->grid()->cachedItem(2500));
    EXPECT_TRUE(view->grid()->cachedItem(2500)->selected().value_or(false));
}

TEST_F(GridViewTest, ScrollingReBindsTheItemsAndViewsItLetGoOf) {
    GridView* view = showGrid(tablePage(gridNamesJson(10000), kGrid), QSize(800, 600));
    ASSERT_TRUE(view);
    GridModel* grid = view->grid();
    // A window away from the ends, with items built on both sides of it.
    view->controller().jumpTo(100.0 * 50);
    frame();
    frame();
    // Remembers which models and views exist now; after each jump, what is in use must come from
    // these sets, which proves that items are given new rows and not made anew.
    std::set<const WidgetModel*> models;
    for (const auto& [position, item] : grid->items())
        models.insert(item.get());
    const auto before = findViews<GridItemView>(view);
    const std::set<GridItemView*> itemViews(before.begin(), before.end());

    for (const int line : {10, 1000, 500}) {
        view->controller().jumpTo(100.0 * line);
        frame();
        frame();
        const auto items = shownItems();
        // Each jump lands on the start of a line, so no partly shown seventh line adds to the
        // count.
        ASSERT_EQ(items.size(), 24u) << "6 lines of 4";
        for (GridItemView* item : items) {
            EXPECT_TRUE(itemViews.count(item)) << "an item view was made again";
            const QPoint at = item->mapTo(m_window.get(), QPoint());
            // Four to a line, each a quarter of the line beside the scroll bar.
            const int position = (line + at.y() / 100) * 4 + (at.x() + item->width() / 2) / item->width();
            const auto texts = findViews<TextView>(item);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts.front()->visibleText(), QStringLiteral("N%1").arg(position + 1));
        }
        for (const auto& [position, item] : grid->items())
            EXPECT_TRUE(models.count(item.get())) << "item " << position << " was built again";
    }
}

// What the user typed into an item stays with the item's row, however far the grid scrolls away and
// back, whether the input reads a field of the row or starts empty.
TEST_F(GridViewTest, TextTypedIntoAnItemStaysWithItsRow) {
    GridView* view = showGrid(tablePage(gridNamesJson(1000), QStringLiteral(R"X(
        <GRID id="g" data="rows"><ITEM id="proto" width="200" height="100">
          <INPUT id="note" value=""/><INPUT id="name" value="{proto.data.name}"/>
        </ITEM></GRID>)X")),
                              QSize(800, 600));
    ASSERT_TRUE(view);
    // Finds the inputs of a row by way of its line, comparing each item's model with the one
    // cached for the position. The result is empty while the line is not built, which the callers'
    // size checks turn into a failure.
    const auto editsOf = [&](int position) {
        std::vector<QLineEdit*> edits;
        const int line = position / 4;
        QWidget* lineView = view->lineList()->viewAt(line);
        if (!lineView)
            return edits;
        for (GridItemView* item : findViews<GridItemView>(lineView))
            if (item->model() == view->grid()->cachedItem(position))
                for (QLineEdit* edit : item->findChildren<QLineEdit*>())
                    edits.push_back(edit);
        return edits;
    };
    // Position 1 is the second item of the first line, whose name is N2. The first input starts
    // empty, the second reads the row.
    auto edits = editsOf(1);
    ASSERT_EQ(edits.size(), 2u);
    for (QLineEdit* edit : edits) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        frame();
        QTest::keyClicks(edit, QStringLiteral("typed"));
        frame();
    }
    // Takes the focus off the last input, so that its editing has ended before the grid begins to
    // scroll.
    m_window->setFocus();
    frame();
    // Far away and back, and to every window between, the items let go of serve other rows.
    for (const int line : {100, 200, 1, 249, 0}) {
        view->controller().jumpTo(100.0 * line);
        frame();
        frame();
        // Looks through every input in the list, since a reused view could carry the typed text to
        // any row. Inputs that are hidden or without that text are passed over.
        for (QLineEdit* edit : view->lineList()->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(m_window.get()) || !edit->text().contains(QStringLiteral("typed")))
                continue;
            const WidgetModel* shows = nullptr;
            // Climbs from the input to the nearest item view around it, which tells which row's
            // model is being shown.
            for (QWidget* at = edit; at && !shows; at = at->parentWidget())
                if (auto* item = dynamic_cast<GridItemView*>(at))
                    shows = item->model();
            EXPECT_EQ(shows, view->grid()->cachedItem(1))
                << "another row shows the typed text at line " << line;
        }
    }
    // Looked up again because the views found before the scrolling may serve other rows by now.
    // Each input must have its own text back, N2typed being the row's value with the typing added.
    edits = editsOf(1);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0]->text(), QStringLiteral("typed"));
    EXPECT_EQ(edits[1]->text(), QStringLiteral("N2typed"));
}

// A line draws its items and their texts (their widgets get no paint of their own), so what the screen
// keeps must follow each scroll step and each change as a fresh paint of the window would, and taps
// still reach the items the line draws.
TEST_F(GridViewTest, ALineDrawsItsItemsAndTheScreenFollowsTheirChanges) {
    // The second text is bound to the item's own `selected`, so a tap changes what is drawn
    // without any change to the rows.
    const auto page = tablePage(gridNamesJson(400), QStringLiteral(R"X(
        <GRID id="g" data="rows"><ITEM id="proto" width="200" height="100" selected="false">
          <TEXT value="{proto.data.name}"/><TEXT value="picked {proto.data.name}" visible="{proto.selected}"/>
        </ITEM></GRID>)X"));
    GridView* view = showGrid(page, QSize(800, 600));
    ASSERT_TRUE(view);
    // The window has to be really on screen here, since one of the two pictures compared is read
    // back from the screen.
    m_window->show();
    frame();
    // Pending paint events are handled first. The picture shows what has accumulated on screen,
    // whereas freshPaint renders the widgets anew; a difference means some area was not updated.
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        return m_window->screen()->grabWindow(m_window->winId()).toImage();
    };
    const auto freshPaint = [&] { return m_window->grab().toImage(); };
    // Counts the dark pixels in a place, as a sign that text was drawn there. The place must lie
    // inside the image.
    const auto inkIn = [](const QImage& image, const QRect& place) {
        int ink = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                ink += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        return ink;
    };
    // The items of the lines (the item measured offstage is drawn by no line).
    std::vector<GridItemView*> items;
    for (GridItemView* item : shownItems())
        if (view->lineList()->isAncestorOf(item))
            items.push_back(item);
    ASSERT_EQ(items.size(), 24u);
    for (GridItemView* item : items) {
        // The flag is checked on items and texts alike, as either of them painting for itself
        // would make the picture comparisons prove less.
        EXPECT_TRUE(item->isPaintedByParent());
        for (TextView* text : findViews<TextView>(item))
            EXPECT_TRUE(text->isPaintedByParent());
    }
    const QRect firstPlace(items.front()->mapTo(m_window.get(), QPoint()), items.front()->size());
    EXPECT_GT(inkIn(onScreen(), firstPlace), 10) << "the item's text is drawn";
    EXPECT_EQ(onScreen(), freshPaint());

    // A tap on a drawn item selects it and shows its second text; a second tap hides it again.
    GridItemView* first = nullptr;
    for (GridItemView* item : items)
        if (item->mapTo(m_window.get(), QPoint()) == QPoint(0, 0))
            first = item;
    ASSERT_TRUE(first);
    // Kept to compare with twice: the first tap must change the screen, and the second must bring
    // back exactly this picture.
    const QImage unselected = onScreen();
    click(first->mapTo(m_window.get(), first->rect().center()));
    frame();
    ASSERT_TRUE(view->grid()->cachedItem(0)->selected().value_or(false));
    EXPECT_NE(onScreen(), unselected) << "the second text shows";
    EXPECT_EQ(onScreen(), freshPaint());
    click(first->mapTo(m_window.get(), first->rect().center()));
    frame();
    EXPECT_EQ(onScreen(), unselected);

    // A short step, a long jump and the way back: lines partly kept, wholly replaced and reused
    // must each leave no remains of the old picture.
    for (const int line : {3, 40, 1}) {
        view->controller().jumpTo(100.0 * line);
        frame();
        frame();
        EXPECT_EQ(onScreen(), freshPaint()) << "after the step to line " << line;
    }
}

TEST_F(GridViewTest, ExportSavesTheRowsAsCsvOrLaidOutForPrinting) {
    // The first name begins with an equals sign, which a spreadsheet would take for a formula.
    GridView* view = showGrid(tablePage(R"X([{"name":"=1+1"},{"name":"Bo"}])X", kGrid), QSize(800, 600));
    ASSERT_TRUE(view);
    IEventManager* events = EventManager::of(view->grid());
    // Made after the grid has loaded and settled. The export shows its message at once and does
    // the work later by this clock, so each export below needs its own advance.
    FakeClock clock;
    auto csv = std::make_shared<Event>(EventTypes::export_,
                                       Event::Parameters{{QStringLiteral("format"), QStringLiteral("csv")}});
    events->broadcastEvent(csv);
    EXPECT_TRUE(csv->handled());
    EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("Exporting data ..."));
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return !services.saved.isEmpty(); }));
    // The file name is generated anew for each export, so its shape is checked: "auto", 32
    // hexadecimal digits and the extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^auto[0-9a-f]{32}\\.csv$"))
                    .match(services.saved.front().first)
                    .hasMatch())
        << services.saved.front().first.toStdString();
    // The header line comes from the field name, lines end in CR LF, and =1+1 gets a leading
    // apostrophe so that it stays text.
    EXPECT_EQ(services.saved.front().second, QByteArray("name\r\n'=1+1\r\nBo\r\n")) << "formulas inert";
    auto print = std::make_shared<Event>(
        EventTypes::export_, Event::Parameters{{QStringLiteral("format"), QStringLiteral("print")}});
    events->broadcastEvent(print);
    EXPECT_TRUE(print->handled());
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return services.saved.size() == 2; }));
    EXPECT_TRUE(services.saved.back().first.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(services.saved.back().second.startsWith("%PDF"));

    // A scrollto that names an id the grid does not have must stay unhandled, leaving it free for
    // another listener.
    auto elsewhere = std::make_shared<Event>(
        EventTypes::scrollto, Event::Parameters{{QStringLiteral("id"), QStringLiteral("nowhere")}});
    events->broadcastEvent(elsewhere);
    EXPECT_FALSE(elsewhere->handled());
    // Two items fill a single line, so there is nothing to scroll; what counts is that the grid
    // takes the event as its own.
    auto down = std::make_shared<Event>(
        EventTypes::scroll, Event::Parameters{{QStringLiteral("direction"), QStringLiteral("down")},
                                              {QStringLiteral("pixels"), QStringLiteral("50")}});
    events->broadcastEvent(down);
    EXPECT_TRUE(down->handled());
}

TEST_F(GridViewTest, ScrollShadowsAndTheScrollBarTellWhatLiesBeyond) {
    // 40 items make 10 lines, 1000 pixels in a window of 300. An offset of 200 is therefore
    // between the ends, with content hidden on both sides.
    GridView* view = showGrid(tablePage(gridNamesJson(40), QStringLiteral(R"X(
        <GRID id="g" data="rows" scrollshadows="true"><ITEM id="proto" width="200" height="100"><TEXT value="{proto.data.name}"/></ITEM></GRID>)X")),
                              QSize(800, 300));
    ASSERT_TRUE(view && view->lineList());
    ASSERT_TRUE(view->lineList()->scrollbar()) << "a scroll bar on the desktop";
    const auto shadows = findViews<ScrollShadow>(view);
    ASSERT_EQ(shadows.size(), 2u);
    // Tells the two shadows apart by place: the one whose top is 0 is the upper. Both the widget
    // being visible and its own showing() state are required.
    const auto showing = [&](const char* which) {
        for (ScrollShadow* shadow : findViews<ScrollShadow>(view))
            if ((QString::fromLatin1(which) == QLatin1String("top")) == (shadow->geometry().top() == 0))
                return shadow->isVisibleTo(m_window.get()) && shadow->showing();
        return false;
    };
    EXPECT_FALSE(showing("top")) << "at the start nothing lies before";
    EXPECT_TRUE(showing("bottom"));
    view->controller().jumpTo(200);
    frame();
    EXPECT_TRUE(showing("top"));
    EXPECT_TRUE(showing("bottom"));
    // The shadow is drawn: darker than the items at the very top.
    const QImage image = shotOnWhite();
    // Both points have the same x, near the right edge of the second column, and differ just in
    // height: y 1 lies under the upper shadow, y 150 well away from either.
    EXPECT_LT(image.pixelColor(395, 1).lightness(), image.pixelColor(395, 150).lightness());
}

TEST_F(GridViewTest, AnOrdinaryWheelTurnMovesASidewaysGrid) {
    // At 300 high a column takes 3 items, so 40 items make 14 columns of 200, or 2800 pixels,
    // which leaves plenty to scroll in a window 800 wide.
    GridView* view = showGrid(tablePage(gridNamesJson(40), QStringLiteral(R"X(
        <GRID id="g" data="rows" direction="horizontal"><ITEM id="proto" width="200" height="100"><TEXT value="{proto.data.name}"/></ITEM></GRID>)X")),
                              QSize(800, 300));
    ASSERT_TRUE(view && view->lineList());
    // A mouse with one wheel: turned down, the columns move on sideways.
    wheel({400, 150}, QPoint(0, -120));
    EXPECT_EQ(view->controller().offset(), ScrollView::kWheelStep);
    wheel({400, 150}, QPoint(0, 120));
    EXPECT_EQ(view->controller().offset(), 0);
}

} // namespace
} // namespace vyn::test
