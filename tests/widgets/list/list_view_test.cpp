// The list as a user sees it, offscreen, on real pages fed by a GET source on the local server: item
// views only for the window, a tap that selects, expansion panels, and the events that scroll it and
// bring an element in it into view.

#include "widgets/table/table_fixture.h"

#include "datasources/datasource/data_source_model.h"
#include "event/event_manager.h"
#include "support/animation_clock.h"
#include "support/view_host.h"
#include "views/item_list_view.h"
#include "views/layout_views.h"
#include "widgets/form/form_view.h"
#include "widgets/list/item/list_item_model.h"
#include "widgets/list/list_elements.h"
#include "widgets/list/list_model.h"
#include "widgets/list/list_view.h"
#include "widgets/text/text_view.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <set>

namespace vyn::test {
namespace {

// Row `i` is named "Person i+1", so the row at index 600 shows as "Person 601"; the tests below
// rely on this shift by one. The comma goes before each object but the first, and a count of 0
// gives an empty array.
QByteArray listNamesJson(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i)
        json += QStringLiteral("%1{\"name\":\"Person %2\"}").arg(i ? "," : "").arg(i + 1).toUtf8();
    return json + "]";
}

class ListViewTest : public TableTest, protected ViewHost {
protected:
    // The base fixture is set up first and the element and view registrations follow, so a test
    // can build its page and show it at once.
    void SetUp() override {
        TableTest::SetUp();
        registerListElements();
        registerLayoutViews();
        registerTextViews();
        registerFormViews();
        registerListViews();
        waitForFonts();
        // The factory is static state of FrameworkModel and would outlive this test, which is why
        // TearDown puts an empty one back. With it each page gets an event manager of its own,
        // which the scroll test reaches through EventManager::of.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
    }
    // The order is the reverse of SetUp: the window and its views go while the fixture's objects
    // still stand, then the factory is cleared, and the base tears down last.
    void TearDown() override {
        m_window.reset();
        FrameworkModel::setEventManagerFactory({});
        TableTest::TearDown();
    }

    // The list must already be owned by a shared_ptr, as one found on a page is, because
    // shared_from_this throws otherwise. The default window of 300 by 400 holds exactly ten rows
    // of 40, a number many expectations below are worked out from.
    ListLayoutView* showList(ListModel* list, QSize size = QSize(300, 400)) {
        auto* view = showModel<ListLayoutView>(list->shared_from_this(), size);
        // A fixed number of frames is run rather than waiting for a condition, so the views are
        // laid out before a caller reads positions or clicks.
        for (int i = 0; i < 6; ++i)
            frame();
        return view;
    }

    // Finds the list with the id "l" and waits until its rows are in. The source must give at
    // least one row: with none, `records` never rises above 0 and the wait fails. A missing list
    // fails the expectation and comes back as null, so callers assert on the result before they
    // use it.
    ListModel* loadedList(const std::shared_ptr<FrameworkModel>& page) {
        auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
        EXPECT_TRUE(list);
        if (list)
            EXPECT_TRUE(waitFor([&] { return list->records().value_or(0) > 0 && !list->busy(); }));
        // After a wait that ran out the list is still returned; the failure is recorded but does
        // not end the test here.
        return list;
    }

    /// The texts shown in the window, top to bottom.
    QStringList shownTexts() {
        // The key is the top edge, so walking the map gives the texts from top to bottom whatever
        // order the views were found in. A multimap keeps two texts that share a top.
        std::multimap<int, QString> byTop;
        for (TextView* text : findViews<TextView>(m_window.get())) {
            // The rectangle is in window coordinates, so it can be held against the window's own
            // rectangle. Views built beyond the edges are dropped by that comparison, while a text
            // that is partly in view still counts.
            const QRect at(text->mapTo(m_window.get(), QPoint()), text->size());
            if (WidgetView::isPresentTo(*text, m_window.get()) && m_window->rect().intersects(at) &&
                at.height() > 0)
                byTop.emplace(at.top(), text->visibleText());
        }
        QStringList out;
        for (const auto& [top, text] : byTop)
            out.append(text);
        return out;
    }

    // The point is in window coordinates, as `click` takes them, and holds only for the current
    // layout. After a scroll or an opened panel it has to be worked out again. The widget must lie
    // inside the window for mapTo to work.
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(m_window.get(), widget->rect().center()); }
};

// The 1000 rows of 40 make 40,000 of height, of which the window shows 400, or ten rows. The limit
// of 20 leaves room for some items built beyond the edges and still fails if the list builds them
// all.
TEST_F(ListViewTest, AThousandRowsBuildItemsOnlyForTheWindow) {
    const auto page = tablePage(listNamesJson(1000), QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto" height="40"><TEXT value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    ASSERT_TRUE(view->itemList());
    // The extent comes from the item's `height` attribute.
    EXPECT_EQ(view->itemList()->extentOf(0), 40);
    EXPECT_EQ(shownTexts().front(), QStringLiteral("Person 1"));
    EXPECT_LE(view->itemList()->viewCount(), 20u) << "far fewer item views than rows";
    EXPECT_LE(list->items().size(), 20u);
    // Offset 24,000 puts the top of row 600 at the top of the window, and that row is named
    // "Person 601".
    view->controller().jumpTo(40 * 600.0);
    frame();
    frame();
    EXPECT_EQ(shownTexts().front(), QStringLiteral("Person 601")) << shownTexts().join("|").toStdString();
    EXPECT_LE(view->itemList()->viewCount(), 20u);
    EXPECT_LE(list->items().size(), 20u) << "items far from the window were let go";
    // Row 0 was built for the first window, so finding nothing in the cache shows it was released,
    // not just hidden.
    EXPECT_FALSE(list->cachedItem(0));

    // `select` acts only on an item that is built.
    run(list->execute(QStringLiteral("t"), QStringLiteral("select"), Value::list({Value(qint64(500))})));
    // The window is at rows 600 to 609 and at most 20 items are built, so row 500 has none and the
    // command selects nothing. Both forms of an empty selection are accepted.
    EXPECT_TRUE(list->data().isNone() || list->data().asList().empty());
}

// Reuse is checked by identity: the addresses of the item models and text views are noted once,
// and after each jump whatever is in use must be among them.
TEST_F(ListViewTest, ScrollingReBindsTheItemsAndViewsItLetGoOf) {
    const auto page = tablePage(listNamesJson(1000), QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto" height="40"><TEXT value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    // A window away from the ends, with items built on both sides of it.
    view->controller().jumpTo(40 * 50.0);
    frame();
    frame();
    // The set is taken in the middle of the list because at row 0 there is nothing to build above
    // the window. A smaller set from there would make later windows look as if they had made new
    // items.
    std::set<const WidgetModel*> models;
    for (const auto& [index, item] : list->items())
        models.insert(item.get());
    // The result is kept in a variable so that `begin` and `end` below come from the same
    // container.
    const auto texts = findViews<TextView>(view);
    const std::set<TextView*> textViews(texts.begin(), texts.end());
    const int made = view->itemList()->madeCount();

    // The jumps go up to row 10, far down to row 600 and back to row 300. None of these windows
    // shares a shown row with the one before, so the shown items must all be bound to new rows.
    for (const double to : {40 * 10.0, 40 * 600.0, 40 * 300.0}) {
        view->controller().jumpTo(to);
        frame();
        frame();
        // For an offset of 400 this is 400 / 40 + 1, hence "Person 11".
        const QString first = QStringLiteral("Person %1").arg(int(to / 40) + 1);
        ASSERT_EQ(shownTexts().front(), first) << shownTexts().join("|").toStdString();
        // Exactly ten holds because each offset is a multiple of 40; any other would cut a row at
        // both edges and show eleven.
        EXPECT_EQ(shownTexts().size(), 10) << "400 of height shows 10 rows of 40";
        for (const auto& [index, item] : list->items())
            EXPECT_TRUE(models.count(item.get())) << "row " << index << " got a new item";
        for (TextView* text : findViews<TextView>(view))
            EXPECT_TRUE(textViews.count(text)) << "a text view was made again";
    }
    // This count covers the item views themselves, which the loop above does not compare by
    // address.
    EXPECT_EQ(view->itemList()->madeCount(), made);
}

TEST_F(ListViewTest, ATapSelectsTheItemAndRunsItsOnclick) {
    const auto page = tablePage(listNamesJson(5), QStringLiteral(R"X(
        <LIST id="l" data="rows">
          <ITEM id="proto" height="40" onclick="toast('tapped {proto.data.name}')"><TEXT value="{proto.data.name}"/></ITEM>
        </LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    auto* second = view->itemList()->viewAt(1);
    ASSERT_TRUE(second);
    click(centreOf(second));
    // The selection is read straight after the click, without a wait, while the event string below
    // is waited for. An unset `selected` counts as not selected.
    EXPECT_TRUE(list->cachedItem(1)->selected().value_or(false));
    ASSERT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("tapped")); }));
    // Each recorded event begins with the id of the element it came from, so the prefix shows that
    // the item ran it and not the list.
    EXPECT_TRUE(events.join('|').startsWith(QStringLiteral("proto: ")))
        << "the event string of the tapped item";
    // A second tap on the same item takes the selection back.
    click(centreOf(second));
    EXPECT_FALSE(list->cachedItem(1)->selected().value_or(false));
}

// An item's bindings of its row name the item by its id: an id that is also a scope's (its page's, a
// scope element's) must still read the item's own row.
TEST_F(ListViewTest, AnItemNamedLikeAScopeShowsItsOwnRows) {
    // This test writes its whole page, since the page's id and the SCOPE element matter to it. It
    // therefore scripts the rows itself and starts the source by hand further down.
    server.script(QStringLiteral("/app/rows.json"), HttpResponse::json(listNamesJson(3)));
    for (const QString& scope : {QStringLiteral("people"), QStringLiteral("shop")}) {
        SCOPED_TRACE(scope.toStdString());
        const auto page = framePage(QStringLiteral(R"X(<VYN id="people"><SCOPE id="shop"/>
            <GET id="rows" url="rows.json"/>
            <LIST id="l" data="rows">
              <ITEM id="%1" height="40" onclick="toast('tapped {data.name}')"><TEXT value="{data.name}"/></ITEM>
            </LIST></VYN>)X")
                                        .arg(scope));
        // Without a scope of this name there would be no clash of ids, and the rest would pass
        // without testing anything.
        ASSERT_TRUE(app.currentScopeManager()->hasScope(scope));
        auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
        ASSERT_TRUE(source);
        source->start(DataSourceModel::StartArgs{});
        ListModel* list = loadedList(page);
        ASSERT_TRUE(list);
        ListLayoutView* view = showList(list);
        EXPECT_EQ(shownTexts(), (QStringList{"Person 1", "Person 2", "Person 3"}));
        // The events of the first round would otherwise satisfy the wait in the second, as both
        // rounds tap "Person 2".
        events.clear();
        click(centreOf(view->itemList()->viewAt(1)));
        ASSERT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("tapped")); }));
        // The shown texts prove the binding in the TEXT element; this proves that the one inside
        // the event string reads the same row.
        EXPECT_TRUE(events.join('|').contains(QStringLiteral("tapped Person 2")))
            << events.join('|').toStdString();
    }
}

TEST_F(ListViewTest, CollapsedItemsAreClosedPanelsOfWhichOneOpensAtATime) {
    AnimationClock clock;
    const auto page = tablePage(listNamesJson(3), QStringLiteral(R"X(
        <LIST id="l" data="rows" collapsed="true">
          <ITEM id="proto"><TEXT value="Body of {proto.data.name}"/></ITEM>
        </LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    // A collapsed list does not build by window as a plain one does: it makes an item for each
    // row, open or not.
    EXPECT_EQ(list->items().size(), 3u) << "every row's item at once";
    EXPECT_TRUE(shownTexts().isEmpty()) << "all panels start closed" << shownTexts().join("|").toStdString();
    // Headers are found by object name, "panel:" and the row's index. The lookup gives null when
    // that panel has no header widget, hence the asserts before a header is used.
    const auto header = [&](int i) { return view->findChild<QWidget*>(QStringLiteral("panel:%1").arg(i)); };
    ASSERT_TRUE(header(1));
    click(centreOf(header(1)));
    frame();
    // The 50 on top carries the clock past the end of the animation, so the texts are read from a
    // panel that is fully open.
    clock.advance(ListLayoutView::kPanelAnimationMs + 50);
    for (int i = 0; i < 4; ++i)
        frame();
    // Comparing the whole list also shows that the bodies of the two other panels stayed hidden.
    EXPECT_EQ(shownTexts(), (QStringList{"Body of Person 2"}));

    ASSERT_TRUE(header(0));
    click(centreOf(header(0)));
    frame();
    clock.advance(ListLayoutView::kPanelAnimationMs + 50);
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(shownTexts(), (QStringList{"Body of Person 1"})) << "opening one closes the other";
}

// Ten thousand rows in panels: the window keeps turning while the rows become items (the busy ring shows
// meanwhile), and then every row has its panel.
TEST_F(ListViewTest, TenThousandCollapsedRowsKeepTheWindowTurningWhileTheirItemsAreBuilt) {
    const auto page = tablePage(numberedRows(10000, QStringLiteral("name")), QStringLiteral(R"X(
        <LIST id="l" data="rows" collapsed="true">
          <ITEM id="proto" title="{proto.data.name}"><TEXT value="Body of {proto.data.name}"/></ITEM>
        </LIST>)X"));
    // `loadedList` is not used here because it waits until the list is no longer busy, and the
    // busy time is what this test has to observe.
    auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    ASSERT_TRUE(source);
    // The source lowers its busy flag as it hands the rows over and the list raises it at its first turn.
    ASSERT_TRUE(waitUntil([&] { return source->rows().has_value() && list->busy(); }, 60000))
        << "the busy ring shows while the rows become items";
    // Fewer than 10,000 items while the list is busy means the building is spread over several
    // turns of the event loop. Building them in one go would leave no moment at which this could
    // be seen.
    EXPECT_LT(list->items().size(), 10000u) << "the window turns while the rows become items";
    ASSERT_TRUE(waitUntil([&] { return list->items().size() == 10000 && !list->busy(); }, 60000));
    for (int i = 0; i < 4; ++i)
        frame();
    const auto header = [&](int i) { return view->findChild<QWidget*>(QStringLiteral("panel:%1").arg(i)); };
    // Counts header widgets that exist, shown or not, by the same name prefix that `header` looks
    // for.
    const auto headers = [&] {
        return view->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^panel:"))).size();
    };
    ASSERT_TRUE(header(0));
    EXPECT_TRUE(header(0)->isVisibleTo(m_window.get()));
    EXPECT_LE(headers(), 100) << "header widgets only for the panels near the window";
    // At the end of the panels the last row's header shows.
    view->controller().jumpTo(48.0 * 10000);
    for (int i = 0; i < 4; ++i)
        frame();
    // The header is looked up after the jump, since a panel this far from the first window had no
    // need of a widget before.
    ASSERT_TRUE(header(9999)) << "a panel for the last row too";
    EXPECT_TRUE(header(9999)->isVisibleTo(m_window.get()));
    EXPECT_FALSE(header(0)->isVisibleTo(m_window.get()));
    // The limit is twice the earlier one, because headers made for the first window may still
    // exist beside those made at the end.
    EXPECT_LE(headers(), 200);
}

TEST_F(ListViewTest, ScrollMovesTheListAndScrollToIsTakenOnlyForItsOwnElements) {
    const auto page = tablePage(listNamesJson(50), QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto" height="40"><TEXT id="who" value="{proto.data.name}"/></ITEM></LIST>
        <TEXT id="outside" value="not in the list"/>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    // This local name hides the fixture's recorded `events` for the rest of the test.
    IEventManager* events = EventManager::of(list);
    ASSERT_TRUE(events);

    auto bad = std::make_shared<Event>(
        EventTypes::scroll, Event::Parameters{{QStringLiteral("direction"), QStringLiteral("down")},
                                              {QStringLiteral("pixels"), QStringLiteral("abc")}});
    events->broadcastEvent(bad);
    // The list takes a scroll event even when its `pixels` is not a number; it just does not move.
    // "Handled" therefore does not mean that anything scrolled.
    EXPECT_TRUE(bad->handled());
    EXPECT_FALSE(view->controller().isAnimating());
    auto down = std::make_shared<Event>(
        EventTypes::scroll, Event::Parameters{{QStringLiteral("direction"), QStringLiteral("down")},
                                              {QStringLiteral("pixels"), QStringLiteral("100")}});
    events->broadcastEvent(down);
    EXPECT_TRUE(view->controller().isAnimating());
    // The animation is ended so that the last check of this test can only see one started by
    // `scrollto`.
    view->controller().stopAnimation();

    // The element does exist on the page, beside the list, so the event is left alone because of
    // where the element is and not because the id is unknown.
    auto outside = std::make_shared<Event>(
        EventTypes::scrollto, Event::Parameters{{QStringLiteral("id"), QStringLiteral("outside")}});
    events->broadcastEvent(outside);
    EXPECT_FALSE(outside->handled()) << "an element the list does not hold is left to others";
    auto inside = std::make_shared<Event>(EventTypes::scrollto,
                                          Event::Parameters{{QStringLiteral("id"), QStringLiteral("who")}});
    // Offset 800 puts row 20 at the top. Away from its start the list has some distance to go when
    // it brings the element into view, so an animation can be seen.
    view->controller().jumpTo(800);
    frame();
    events->broadcastEvent(inside);
    EXPECT_TRUE(inside->handled());
    EXPECT_TRUE(view->controller().isAnimating());
}

TEST_F(ListViewTest, PullingPastTheFirstRowRunsOnpulldownAndDraggingUpStillScrolls) {
    const auto page = tablePage(listNamesJson(50), QStringLiteral(R"X(
        <LIST id="l" data="rows" onpulldown="toast('pulled')">
          <ITEM id="proto" height="40"><TEXT value="{proto.data.name}"/></ITEM>
        </LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ItemListView* items = showList(list)->itemList();
    ASSERT_TRUE(items);
    // The reference belongs to the first list's view and is not used once the second page is
    // shown.
    const PullToRefresh& pulls = items->pullToRefresh();
    ASSERT_TRUE(pulls.isOn());
    // The pull of 60 is 15 percent of the window's 400; a refresh needs a quarter, which is 100.
    // The later pull of 150 is past that.
    EXPECT_TRUE(pullDown({150, 50}, 60, pulls));
    frame();
    EXPECT_FALSE(pulls.isRefreshing()) << "less than a quarter of the height does not refresh";
    EXPECT_TRUE(pullDown({150, 50}, 150, pulls));
    EXPECT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("l: toast('pulled')")); }));
    // The drag below waits for the refresh to end and its indicator to go, so that it starts from
    // a list at rest.
    EXPECT_TRUE(waitFor([&] { return !pulls.isRefreshing() && !pulls.indicator()->isShowing(); }));
    EXPECT_EQ(items->metrics().pixels, 0) << "the pull did not scroll";
    dragFromTo({150, 300}, {150, 100});
    // The finger goes from 300 up to 100, so the list moves on by the same 200.
    EXPECT_EQ(items->metrics().pixels, 200);
    // One event in all: neither the short pull nor the drag upwards ran `onpulldown`.
    EXPECT_EQ(events.join('|').count(QStringLiteral("toast(")), 1);

    // Expansion panels are pulled the same way.
    const auto panels = tablePage(listNamesJson(3), QStringLiteral(R"X(
        <LIST id="l" data="rows" collapsed="true" onpulldown="toast('panels pulled')">
          <ITEM id="proto"><TEXT value="{proto.data.name}"/></ITEM>
        </LIST>)X"),
                                  QStringLiteral("panels.json"));
    ListModel* collapsed = loadedList(panels);
    ASSERT_TRUE(collapsed);
    const auto areas = findViews<ScrollView>(showList(collapsed));
    // The panels' pull handling is reached through their scroll view, which is found by type, so
    // there must be exactly one.
    ASSERT_EQ(areas.size(), 1u);
    // Below the panels' headers.
    EXPECT_TRUE(pullDown({150, 250}, 150, areas.front()->pullToRefresh()));
    EXPECT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("panels pulled")); }));
}

TEST_F(ListViewTest, AReversedListStartsWithItsFirstRowAtTheBottomAndScrollsUpwards) {
    const auto few = tablePage(listNamesJson(3), QStringLiteral(R"X(
        <LIST id="l" data="rows" reverse="true"><ITEM id="proto" height="40"><TEXT value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* short_ = loadedList(few);
    ASSERT_TRUE(short_);
    ListLayoutView* view = showList(short_);
    ASSERT_TRUE(view->itemList() && view->itemList()->viewAt(0));
    EXPECT_EQ(shownTexts(), (QStringList{"Person 3", "Person 2", "Person 1"}));
    // The bottom row's top is at 400 - 40 = 360. The three rows fill 120, and the free space is
    // above them.
    EXPECT_EQ(view->itemList()->viewAt(0)->mapTo(m_window.get(), QPoint()), QPoint(0, 360))
        << "the first row sits at the bottom";

    const auto many = tablePage(listNamesJson(50), QStringLiteral(R"X(
        <LIST id="l" data="rows" reverse="true" draggable="true">
          <ITEM id="proto" height="40"><TEXT value="{proto.data.name}"/></ITEM></LIST>)X"),
                                QStringLiteral("many.json"));
    ListModel* list = loadedList(many);
    ASSERT_TRUE(list);
    view = showList(list);
    ItemListView* items = view->itemList();
    ASSERT_TRUE(items);
    // Rows 0 to 9 fill the window from the bottom up, so the text at the top is the tenth row's.
    EXPECT_EQ(shownTexts().first(), QStringLiteral("Person 10"));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Person 1"));
    // The wheel turned up and a drag down both bring the rows above (the later ones) into the window.
    wheel({150, 200}, QPoint(0, 120));
    // In a reversed list `pixels` grows as the content moves down. Qt reports one notch of a
    // common wheel as 120, which moves the list by 60 here.
    EXPECT_EQ(items->metrics().pixels, 60);
    for (int i = 0; i < 3; ++i)
        frame();
    // Row 0 began at 360 and moved down by 60. At 420 it is below the window, yet its view is
    // still there to be asked.
    EXPECT_EQ(items->viewAt(0)->mapTo(m_window.get(), QPoint()).y(), 420);
    dragFromTo({150, 100}, {150, 300});
    // The drag adds its 200 to the 60 from the wheel.
    EXPECT_EQ(items->metrics().pixels, 260);
    for (int i = 0; i < 3; ++i)
        frame();
    // Row 16 lies 17 rows up from the bottom, 260 of them below the window's: its top 20 above it.
    ASSERT_TRUE(items->viewAt(16));
    // Worked out: 400 - 17 * 40 + 260 = -20.
    EXPECT_EQ(items->viewAt(16)->mapTo(m_window.get(), QPoint()).y(), -20);
    // The drag of 300 is longer than the 260 left, so it also tests the stop at the start.
    dragFromTo({150, 300}, {150, 0});
    EXPECT_EQ(items->metrics().pixels, 0) << "back at the start, no further";
}

TEST_F(ListViewTest, AnOrdinaryWheelTurnMovesASidewaysList) {
    // Even items are blue and odd ones red, so the colour at a fixed point tells which item has
    // come under it.
    QString items;
    for (int i = 0; i < 10; ++i)
        items += QStringLiteral(R"(<ITEM width="100" color="%1"/>)").arg(i % 2 ? "#FF0000" : "#0000FF");
    const auto page =
        framePage(QStringLiteral(R"(<VYN><LIST id="l" direction="horizontal">%1</LIST></VYN>)").arg(items));
    auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    ASSERT_TRUE(view->itemList());
    EXPECT_EQ(shot().pixelColor(50, 50), QColor(0, 0, 255));
    // A mouse with one wheel: turned down, the list moves on sideways.
    wheel({150, 50}, QPoint(0, -120));
    EXPECT_EQ(view->itemList()->metrics().pixels, ScrollView::kWheelStep);
    frame();
    // The point at 50 now shows the content at 50 + kWheelStep. That lies in the second item,
    // which spans 100 to 199, as long as the step is from 50 to 149; a change to the constant
    // beyond that breaks this check.
    EXPECT_EQ(shot().pixelColor(50, 50), QColor(255, 0, 0)) << "the second item came under the point";
    // A sideways wheel moves it as before.
    wheel({150, 50}, QPoint(120, 0));
    EXPECT_EQ(view->itemList()->metrics().pixels, 0);
    // A hundred notches at once ask for far more than there is. Ten items of 100 in a window of
    // 300 leave 700 to scroll.
    wheel({150, 50}, QPoint(0, -120 * 100));
    EXPECT_EQ(view->itemList()->metrics().pixels, 1000 - 300) << "no further than the end";
}

TEST_F(ListViewTest, StaticItemsOfDifferentHeightsEachTakeTheirOwn) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <LIST id="l"><ITEM height="30"><TEXT value="short"/></ITEM><ITEM height="60"><TEXT value="tall"/></ITEM>
        <ITEM height="20"><TEXT value="small"/></ITEM></LIST>
        </VYN>)X"));
    // Items written in the markup have no data source, so there is no load to wait for and the
    // list is looked up directly.
    auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    ItemListView* items = view->itemList();
    ASSERT_TRUE(items && items->viewAt(2));
    EXPECT_EQ(items->viewAt(0)->geometry().height(), 30);
    // The second item starts where the first ends, at 30, and takes the full width of 300; the
    // third then starts at 30 + 60 = 90.
    EXPECT_EQ(items->viewAt(1)->geometry(), QRect(0, 30, 300, 60));
    EXPECT_EQ(items->viewAt(2)->geometry().top(), 90);
    EXPECT_EQ(shownTexts(), (QStringList{"short", "tall", "small"}));
}

TEST_F(ListViewTest, RowsOfDifferentLengthsEachShowWholeWithNoGap) {
    // A short, a long and a middling text, over and over, each item on its own colour.
    QByteArray json = "[";
    // The lengths are 6, 288 and 60 characters, enough to take clearly different numbers of lines
    // at a width of 300.
    const QStringList texts{QStringLiteral("Short."),
                            QString(QStringLiteral("A long text that wraps. ")).repeated(12),
                            QString(QStringLiteral("Middling text. ")).repeated(4)};
    const QStringList colors{QStringLiteral("#FF0000"), QStringLiteral("#00FF00"), QStringLiteral("#0000FF")};
    for (int i = 0; i < 30; ++i)
        json += QStringLiteral("%1{\"text\":\"%2\",\"color\":\"%3\"}")
                    .arg(i ? "," : "", texts[i % 3], colors[i % 3])
                    .toUtf8();
    json += "]";
    // No height is given, so each item has to take its own from its text. The padding leaves a
    // strip beside the text where only the item's colour shows, which the scan at the end reads.
    const auto page = tablePage(json, QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto" color="{proto.data.color}" padding="0,0,0,20"><TEXT value="{proto.data.text}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    ItemListView* items = view->itemList();
    ASSERT_TRUE(items && items->viewAt(2));
    const QRect first = items->viewAt(0)->geometry();
    const QRect second = items->viewAt(1)->geometry();
    const QRect third = items->viewAt(2)->geometry();
    EXPECT_GT(second.height(), 2 * first.height()) << "the long text takes more lines";
    EXPECT_GT(third.height(), first.height());
    EXPECT_LT(third.height(), second.height());
    // QRect::bottom() is the last row of pixels inside the rectangle, so two items that touch
    // differ by one here.
    EXPECT_EQ(second.top(), first.bottom() + 1);
    EXPECT_EQ(third.top(), second.bottom() + 1);
    // Each text lies whole inside its item.
    for (int i = 0; i < 3; ++i)
        for (TextView* text : findViews<TextView>(items->viewAt(i)))
            EXPECT_TRUE(items->viewAt(i)->rect().contains(QRect(text->pos(), text->size()))) << i;
    // Down the left edge, beside the texts: red, then green, then blue, with nothing between.
    const QImage image = shot();
    QString seen;
    // The three items have to fit in the picture: outside it pixelColor gives an invalid colour,
    // which would be noted as '?'.
    for (int y = 0; y <= third.bottom(); ++y) {
        const QColor pixel = image.pixelColor(5, y);
        const QChar c = pixel == QColor(Qt::red)     ? 'r'
                        : pixel == QColor(Qt::green) ? 'g'
                        : pixel == QColor(Qt::blue)  ? 'b'
                                                     : '?';
        // A letter is added only when the colour changes, so each unbroken band becomes one
        // letter. A gap between the first two items would give "r?gb".
        if (seen.isEmpty() || seen.back() != c)
            seen.append(c);
    }
    EXPECT_EQ(seen, QStringLiteral("rgb"));
}

TEST_F(ListViewTest, EveryClickIntoAnItemsInputFocusesIt) {
    const auto page = tablePage(listNamesJson(5), QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto"><INPUT id="q" value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    // The order moves down, up and down again, and returns to item 2 after another input has had
    // the focus.
    for (int i : {0, 2, 1, 2}) {
        QWidget* item = view->itemList()->viewAt(i);
        ASSERT_TRUE(item);
        auto* edit = item->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        frame();
        // The window is asked for its focus widget because QWidget::hasFocus also depends on the
        // window being active, which an offscreen one need not be.
        EXPECT_EQ(m_window->focusWidget(), edit) << "item " << i;
        QTest::keyClicks(edit, QStringLiteral("x"));
        // The click lands to the right of the short name, which puts the caret at the end, so the
        // typed letter comes last.
        EXPECT_TRUE(edit->text().endsWith(QLatin1Char('x'))) << "the typing goes to it";
    }
}

TEST_F(ListViewTest, APanelOpensAndClosesOverTwoHundredMilliseconds) {
    AnimationClock clock;
    const auto page = tablePage(listNamesJson(3), QStringLiteral(R"X(
        <LIST id="l" data="rows" collapsed="true">
          <ITEM id="proto"><COLUMN><TEXT value="Body of {proto.data.name}"/><TEXT value="more"/><TEXT value="and more"/></COLUMN></ITEM>
        </LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    ListLayoutView* view = showList(list);
    const auto header = [&](int i) { return view->findChild<QWidget*>(QStringLiteral("panel:%1").arg(i)); };
    // The distance between the tops of headers 0 and 1 is the height of panel 0, header and body
    // together, and so measures how far it is open.
    const auto below = [&](int i) { return header(i)->mapTo(m_window.get(), QPoint()).y(); };
    const int closed = below(1) - below(0);
    click(centreOf(header(0)));
    frame();
    clock.advance(100);
    frame();
    const int half = below(1) - below(0);
    EXPECT_GT(half, closed) << "opening";
    // With the 100 before, this makes 250, past the 200 the animation takes.
    clock.advance(150);
    frame();
    const int open = below(1) - below(0);
    EXPECT_GT(open, half) << "open at the end";
    // Opening the next closes this one over the same time.
    click(centreOf(header(1)));
    frame();
    clock.advance(100);
    frame();
    // Half way through, panel 0 is between its two heights, so it closes gradually while panel 1
    // opens.
    EXPECT_GT(below(1) - below(0), closed);
    EXPECT_LT(below(1) - below(0), open);
    clock.advance(150);
    frame();
    // The height must be exactly the first one again, with nothing of the body left over.
    EXPECT_EQ(below(1) - below(0), closed);
}

} // namespace
} // namespace vyn::test
