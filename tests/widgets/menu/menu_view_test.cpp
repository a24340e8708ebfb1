// The tile menu on real pages: tiles in rows as wide as the menu allows, tiles from a data source's
// rows, and what a click does: open the tile's address with its breadcrumb, or run its event string.

#include "widgets/table/table_fixture.h"

#include "event/event_manager.h"
#include "support/view_host.h"
#include "views/layout_views.h"
#include "views/view_theme.h"
#include "widgets/menu/item/menu_item_model.h"
#include "widgets/menu/menu_elements.h"
#include "widgets/menu/menu_model.h"
#include "widgets/menu/menu_view.h"
#include "widgets/text/text_view.h"

#include <QTest>

namespace vyn::test {
namespace {

// Each test builds a page from markup, puts its menu in the host window and then reads the result
// back from the live tile views or from the recorded events. TableTest supplies the pages and the
// event log, ViewHost the window and the input. Expected positions rest on square tiles of 270
// pixels.
class MenuViewTest : public TableTest, protected ViewHost {
protected:
    void SetUp() override {
        // The base set-up comes first, and the element and view registrations must be in place
        // before a test body parses its markup or shows a menu.
        TableTest::SetUp();
        registerMenuElements();
        registerLayoutViews();
        registerTextViews();
        registerMenuViews();
        waitForFonts();
        // The factory is static state of FrameworkModel, so from here on a page gets an event
        // manager of its own, which recordOpens and the broadcast in the scroll test rely on.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
    }
    void TearDown() override {
        // The window and its views go before the base fixture is torn down, so no view outlives
        // what the base releases.
        m_window.reset();
        // An empty factory undoes the static setting, which would otherwise carry over into the
        // tests that run next in the same process.
        FrameworkModel::setEventManagerFactory({});
        TableTest::TearDown();
    }

    // Passes the menu on as a shared pointer and then runs a few frames, so that callers can
    // measure tiles after the layout has settled.
    MenuView* showMenu(MenuModel* menu, QSize size) {
        auto* view = showModel<MenuView>(menu->shared_from_this(), size);
        for (int i = 0; i < 4; ++i)
            frame();
        return view;
    }
    /// The tiles' top-left corners, row by row.
    std::map<int, std::vector<int>> tileRows() {
        // Keyed by y, the map runs from the top row down. Each x list is sorted afterwards, so the
        // result does not depend on the order in which findViews returns the tiles.
        std::map<int, std::vector<int>> rows;
        for (MenuItemView* tile : findViews<MenuItemView>(m_window.get()))
            if (tile->isVisibleTo(m_window.get())) {
                const QPoint at = tile->mapTo(m_window.get(), QPoint());
                rows[at.y()].push_back(at.x());
            }
        for (auto& [y, xs] : rows)
            std::sort(xs.begin(), xs.end());
        return rows;
    }
    /// The menu "m" of a new page, with `count` tiles titled "T1", "T2", ...
    MenuModel* titledTiles(int count) {
        QString items;
        // Counts from one, so a count of 3 gives T1, T2 and T3. The data source tests differ:
        // their titles start at N0.
        for (int i = 1; i <= count; ++i)
            items += QStringLiteral("<ITEM title=\"T%1\"/>").arg(i);
        const auto page =
            framePage(QStringLiteral("<VYN><MENU id=\"m\">") + items + QStringLiteral("</MENU></VYN>"));
        return find<MenuModel>(page.get(), QStringLiteral("m"));
    }
    /// Records the parameters of every `open` event that reaches `page`, which tiles raise without a
    /// source model, and handles it there.
    void recordOpens(FrameworkModel& page) {
        // The pair of fixture and name is the listener's key. A test that calls this passes the
        // same pair to removeEventListener at its end, because the callback captures the fixture.
        page.registerEventListener(EventTypes::open, {this, QStringLiteral("test")},
                                   [this](const EventPtr& event) {
                                       opened.append(*event->parameters());
                                       EXPECT_FALSE(event->model()) << "no source model";
                                       event->setHandled();
                                   });
    }
    // Finds a tile by the title its model reports, not by position, and returns null when no view
    // carries it. The last test uses that null to show that a far tile has no view.
    MenuItemView* tile(const QString& title) {
        for (MenuItemView* view : findViews<MenuItemView>(m_window.get()))
            if (view->item() && view->item()->title() == title)
                return view;
        return nullptr;
    }

    // In the order the events arrived. GoogleTest makes a new fixture for each test, so the list
    // starts empty.
    QList<Event::Parameters> opened;
};

TEST_F(MenuViewTest, TilesGoInRowsAsWideAsTheMenuAllows) {
    // Three tiles take 810 of the 1000 pixels and a fourth would need 1080. A width of 200 holds
    // no whole tile, yet the answer must not drop to zero.
    EXPECT_EQ(MenuView::tilesPerRow(1000), 3);
    EXPECT_EQ(MenuView::tilesPerRow(200), 1) << "narrower than a tile: one to a row";
    auto* menu = titledTiles(7);
    ASSERT_TRUE(menu);
    // Seven tiles at three to a row need three rows, 810 pixels high, which fit into 900 without
    // scrolling.
    showMenu(menu, QSize(1000, 900));
    const auto rows = tileRows();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::size_t> counts;
    for (const auto& [y, xs] : rows)
        counts.push_back(xs.size());
    EXPECT_EQ(counts, (std::vector<std::size_t>{3, 3, 1}));
    const int left = rows.begin()->second.front();
    // 1000 less 810 leaves 190, so the rows start at x = 95. The single tile of the last row
    // starts there too and is not centred by itself.
    EXPECT_EQ(left, (1000 - 3 * 270) / 2) << "the rows centred in the menu";
    EXPECT_EQ(rows.rbegin()->second.front(), left) << "the last row starts at the column's start edge";
    EXPECT_EQ(tile(QStringLiteral("T1"))->size(), QSize(270, 270));
}

// Covers the four kinds of tile in one row: the width of 1200 holds four tiles, 1080 pixels, so
// each can be clicked without scrolling.
TEST_F(MenuViewTest, AClickOpensTheUrlWithItsBreadcrumbOrRunsTheEventString) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><MENU id="m">
        <ITEM prompt="Orders" url="orders.xml?breadcrumb=Shop"/>
        <ITEM title="People" url="people.xml"/>
        <ITEM title="Both" url="x.xml" onclick="toast('ran')"/>
        <ITEM title="Off" enabled="false" onclick="toast('off')"/>
        </MENU></VYN>)X"));
    auto* menu = find<MenuModel>(page.get(), QStringLiteral("m"));
    ASSERT_TRUE(menu);
    recordOpens(*page);
    showMenu(menu, QSize(1200, 600));
    ASSERT_TRUE(tile(QStringLiteral("Orders"))) << "prompt stands for an absent title";
    // (135, 135) is the middle of a 270 pixel tile, mapped to window coordinates because the click
    // goes to the window.
    click(tile(QStringLiteral("Orders"))->mapTo(m_window.get(), QPoint(135, 135)));
    click(tile(QStringLiteral("People"))->mapTo(m_window.get(), QPoint(135, 135)));
    // The events are waited for, not expected at once. They are recorded in click order, so index
    // 0 is Orders and index 1 is People.
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[0].value(QStringLiteral("breadcrumb")), QStringLiteral("Shop"));
    EXPECT_EQ(opened[0].value(QStringLiteral("url")), QStringLiteral("orders.xml?breadcrumb=Shop"));
    EXPECT_EQ(opened[1].value(QStringLiteral("breadcrumb")), QStringLiteral("People"))
        << "the title otherwise";
    click(tile(QStringLiteral("Both"))->mapTo(m_window.get(), QPoint(135, 135)));
    ASSERT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("toast('ran')")); }));
    // Checked only after the toast has shown up in the log, so the click has been dealt with; the
    // count still stands at the two earlier opens.
    EXPECT_EQ(opened.size(), 2) << "an onclick wins over the url";
    click(tile(QStringLiteral("Off"))->mapTo(m_window.get(), QPoint(135, 135)));
    // Nothing can be waited for when no event is expected, so pending Qt events are run first to
    // give a wrongly accepted click the chance to show.
    QCoreApplication::processEvents();
    // An event names its model, whose generated id ("auto" and hex digits) may itself read "off".
    EXPECT_FALSE(events.join('|').contains(QStringLiteral("toast('off')"))) << "a disabled tile takes no tap";
    // Built directly under the menu with no attributes, since such an item needs no tile: its
    // click expression alone is run and must still yield true.
    auto none = std::make_shared<MenuItemModel>(menu, QString());
    EXPECT_EQ(run(none->onClick()), Value(true)) << "neither url nor onclick";
    page->removeEventListener(EventTypes::open, {this, QStringLiteral("test")});
}

// Compares painted pixels, because the text may be cut off in the painting even when the widget's
// geometry is right. The short title gives the height of one line to measure against.
TEST_F(MenuViewTest, ATitleTooLongForItsTileWrapsWithinIt) {
    const QString title = QStringLiteral("Quarterly orders of every shop in the northern region");
    const auto page =
        framePage(QStringLiteral("<VYN><MENU id=\"m\"><ITEM title=\"%1\" fontcolor=\"#ff0000\"/>"
                                 "<ITEM title=\"Short\" fontcolor=\"#ff0000\"/></MENU></VYN>")
                      .arg(title));
    auto* menu = find<MenuModel>(page.get(), QStringLiteral("m"));
    ASSERT_TRUE(menu);
    showMenu(menu, QSize(800, 400));
    // The rows and columns of the tile that hold the title's red ink.
    const auto ink = [&](const QString& which) {
        const QImage image = tile(which)->grab().toImage();
        // A default QRect is null, and uniting it with a pixel gives that pixel, so the box grows
        // from the first red one. With no red at all it stays empty, which the assertions below
        // catch.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // The thresholds take clearly red pixels and leave out the faint blended ones at
                // the edges of the glyphs.
                if (colour.red() > 200 && colour.green() < 80 && colour.blue() < 80)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    const QRect shortTitle = ink(QStringLiteral("Short"));
    const QRect longTitle = ink(title);
    ASSERT_FALSE(shortTitle.isEmpty());
    ASSERT_FALSE(longTitle.isEmpty());
    // The text area runs from column inner to column kWidthPerTile - inner - 1. Both comparisons
    // are strict, so each of these outermost columns must be free of ink; a clipped title would be
    // likely to touch one.
    const int inner = int(MenuView::kOuterPadding + MenuView::kTilePadding);
    EXPECT_GT(longTitle.left(), inner) << "the start of the title is not cut off";
    EXPECT_LT(longTitle.right(), int(MenuView::kWidthPerTile) - inner - 1) << "nor its end";
    EXPECT_GT(longTitle.height(), 2 * shortTitle.height()) << "on more than one line";
}

// The disabled tile sits between two enabled ones, so a single Tab from the first shows whether it
// is skipped.
TEST_F(MenuViewTest, TabReachesTheTilesAndSpaceOrReturnPressesOne) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><MENU id="m">
        <ITEM title="Orders" onclick="toast('orders')"/>
        <ITEM title="Off" enabled="false" onclick="toast('off')"/>
        <ITEM title="People" url="people.xml"/>
        </MENU></VYN>)X"));
    auto* menu = find<MenuModel>(page.get(), QStringLiteral("m"));
    ASSERT_TRUE(menu);
    recordOpens(*page);
    showMenu(menu, QSize(1200, 600));
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    // Qt reports a focus widget only while one of the application's windows is active, so the key
    // steps must wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    const QColor lit = ViewTheme::color(QStringLiteral("onsecondary"));
    const auto looksLit = [&](const QString& title) {
        // Samples one pixel near the top of the tile, midway across, and compares it with the
        // theme colour exactly.
        return tile(title)->grab().toImage().pixelColor(135, 30) == lit;
    };
    // The window coming to the front hands its first tile the focus unseen.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    ASSERT_FALSE(looksLit(QStringLiteral("Orders")));

    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tile(QStringLiteral("Orders")));
    EXPECT_TRUE(looksLit(QStringLiteral("Orders"))) << "the tile the keyboard is on stands out";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("toast('orders')")); }));

    // Puts the keyboard back on Orders, so the next Tab starts from a known tile whatever the
    // Return press did to the focus.
    tile(QStringLiteral("Orders"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tile(QStringLiteral("People")))
        << "a disabled tile is passed over";
    EXPECT_FALSE(looksLit(QStringLiteral("Orders")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0].value(QStringLiteral("url")), QStringLiteral("people.xml"));
    EXPECT_FALSE(events.join('|').contains(QStringLiteral("toast('off')")));
    page->removeEventListener(EventTypes::open, {this, QStringLiteral("test")});
}

// The launcher's tiles lift while the pointer is on them. A wheel turn moves them under a pointer that
// stays put: the tile that left the pointer drops and the one now under it lifts.
TEST_F(MenuViewTest, AfterAWheelTurnTheTileUnderThePointerIsTheHoveredOne) {
    auto* menu = titledTiles(6);
    ASSERT_TRUE(menu);
    // At 400 pixels wide there is one tile to a row, so six tiles stand 1620 pixels high in a 400
    // pixel view and there is room to scroll.
    MenuView* view = showMenu(menu, QSize(400, 400));
    // On the screen, where the pointer enters and leaves widgets.
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    frame();
    MenuItemView* first = tile(QStringLiteral("T1"));
    ASSERT_TRUE(first);
    // Only 20 pixels above the tile's lower edge, so a modest scroll already carries the tile away
    // from the pointer. The point is worked out once, in window coordinates, and stays the same
    // after the wheel turn.
    const QPoint pointer = first->mapTo(m_window.get(), QPoint(135, 250));
    QTest::mouseMove(m_window.get(), pointer);
    QCoreApplication::processEvents();
    ASSERT_TRUE(first->hovered());

    // Qt counts 120 units for one notch of a common wheel, so this is two notches; the negative
    // sign scrolls towards the end.
    wheel(pointer, QPoint(0, -2 * 120));
    ASSERT_GT(view->controller().offset(), 0) << "the wheel scrolled the tiles";
    MenuItemView* now = nullptr;
    // Looks for the tile by geometry alone, without asking the tiles' own hover state, so the two
    // can be checked against each other.
    for (MenuItemView* candidate : findViews<MenuItemView>(m_window.get()))
        if (candidate->isVisibleTo(m_window.get()) &&
            QRect(candidate->mapTo(m_window.get(), QPoint()), candidate->size()).contains(pointer))
            now = candidate;
    ASSERT_TRUE(now);
    ASSERT_NE(now, first);
    EXPECT_FALSE(first->hovered()) << "the tile that left the pointer";
    EXPECT_TRUE(now->hovered()) << "the tile under the pointer";

    // The pointer leaves the tiles: the lifted one drops.
    QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 2, m_window->height() - 2));
    QCoreApplication::processEvents();
    for (MenuItemView* tile : findViews<MenuItemView>(m_window.get()))
        EXPECT_FALSE(tile->hovered());
}

// Two rows make two tiles, 540 by 270 pixels, which fit in 800 by 400. The scroll event therefore
// meets a menu with nowhere to go.
TEST_F(MenuViewTest, RowsOfADataSourceBecomeTilesAndScrollIsAlwaysTaken) {
    const auto page = tablePage(R"X([{"name":"Ada"},{"name":"Bo"}])X", QStringLiteral(R"X(
        <MENU id="m" data="rows"><ITEM id="proto" title="{proto.data.name}" subtitle="a person"/></MENU>)X"));
    auto* menu = find<MenuModel>(page.get(), QStringLiteral("m"));
    ASSERT_TRUE(menu);
    // The menu turns rows into items over time, so both the count and the end of the busy state
    // are awaited before the view is built.
    ASSERT_TRUE(waitFor([&] { return menu->items().size() == 2 && !menu->busy(); }));
    MenuView* view = showMenu(menu, QSize(800, 400));
    ASSERT_TRUE(tile(QStringLiteral("Ada"))) << "each tile keeps its own row";
    ASSERT_TRUE(tile(QStringLiteral("Bo")));
    auto scroll = std::make_shared<Event>(
        EventTypes::scroll, Event::Parameters{{QStringLiteral("direction"), QStringLiteral("up")},
                                              {QStringLiteral("pixels"), QStringLiteral("100")}});
    EventManager::of(menu)->broadcastEvent(scroll);
    EXPECT_TRUE(scroll->handled()) << "even when nothing could scroll";
    EXPECT_EQ(view->controller().offset(), 0);
}

// Ten thousand rows: the window keeps turning while they become tiles (the busy ring shows meanwhile),
// only the rows of tiles in view have views, and a jump deep into the menu shows the tiles of that place.
TEST_F(MenuViewTest, TenThousandRowsKeepTheWindowTurningAndOnlyTheTilesInViewAreMade) {
    const auto page = tablePage(numberedRows(10000, QStringLiteral("name")), QStringLiteral(R"X(
        <MENU id="m" data="rows"><ITEM id="proto" title="{proto.data.name}"/></MENU>)X"));
    auto* menu = find<MenuModel>(page.get(), QStringLiteral("m"));
    ASSERT_TRUE(menu);
    // Shown before the rows are waited for, so the view is already there while the items are being
    // added.
    MenuView* view = showMenu(menu, QSize(1000, 800));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    ASSERT_TRUE(source);
    // The source clears its busy flag as it hands the rows over; the menu raises it again at its first
    // turn, so the ring is looked for after the rows arrived, not at the moment they do.
    ASSERT_TRUE(waitUntil([&] { return source->rows().has_value() && menu->busy(); }, 60000))
        << "the busy ring shows while the rows become tiles";
    // Finding the menu busy with fewer than all its items proves that control came back to this
    // loop partway through the work.
    EXPECT_LT(menu->items().size(), 10000u) << "the window turns while the rows become tiles";
    ASSERT_TRUE(waitUntil([&] { return menu->items().size() == 10000 && !menu->busy(); }, 60000));
    for (int i = 0; i < 4; ++i)
        frame();
    ASSERT_EQ(view->perRow(), 3);
    EXPECT_TRUE(tile(QStringLiteral("N0")) && tile(QStringLiteral("N5")));
    // A height of 800 can touch at most four rows, or twelve tiles. The bound of 30 leaves room
    // for rows kept ready just outside the view.
    EXPECT_LE(findViews<MenuItemView>(view).size(), 30u) << "tiles only for the rows in view";
    // Deep into the menu each row shows the three tiles of its place.
    view->controller().jumpTo(2000 * MenuView::kWidthPerTile);
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_LE(findViews<MenuItemView>(view).size(), 30u);
    std::map<int, std::vector<std::pair<int, int>>> rows;
    for (MenuItemView* shown : findViews<MenuItemView>(view)) {
        const QPoint at = shown->mapTo(m_window.get(), QPoint());
        // Views outside the window are left out. The number is the title without its leading N,
        // and it is paired with x so that sorting puts a row in left to right order.
        if (shown->isVisibleTo(m_window.get()) && m_window->rect().intersects(QRect(at, shown->size())))
            rows[at.y()].emplace_back(at.x(), shown->item()->title()->mid(1).toInt());
    }
    ASSERT_GE(rows.size(), 3u);
    for (auto& [y, tiles] : rows) {
        std::sort(tiles.begin(), tiles.end());
        ASSERT_EQ(tiles.size(), 3u) << "at " << y;
        EXPECT_GT(tiles.front().second, 5000) << "at " << y;
        // Numbering starts at 0, so row r begins with 3r: row 2000 shows 6000, 6001 and 6002. Only
        // the very last row, with N9999 alone, would be short, and it is far from here.
        EXPECT_EQ(tiles.front().second % 3, 0) << "at " << y;
        EXPECT_EQ(tiles[1].second, tiles[0].second + 1);
        EXPECT_EQ(tiles[2].second, tiles[0].second + 2);
    }
    // std::next on the first element needs a map that is not empty, which the assertion of at
    // least three rows has ensured.
    for (auto it = rows.begin(); std::next(it) != rows.end(); ++it)
        EXPECT_EQ(std::next(it)->second.front().second, it->second.front().second + 3) << "rows in order";
    EXPECT_FALSE(tile(QStringLiteral("N0"))) << "the tiles far from the window are let go";
}

} // namespace
} // namespace vyn::test
