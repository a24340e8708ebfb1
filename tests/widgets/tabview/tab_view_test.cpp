// The tab view on real pages: static tabs and pages opened into tabs by `open`, one tab per address,
// the events that move between, close and refresh tabs, the `focusnode` announcement a tree follows,
// and the guard of a form with unsaved answers when its tab closes.

#include "widgets/table/table_fixture.h"

#include "event/event_manager.h"
#include "support/view_host.h"
#include "views/layout_views.h"
#include "views/view_theme.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/page_services.h"
#include "widgets/modal/modal_model.h"
#include "widgets/tabview/tab_elements.h"
#include "widgets/tabview/tab_model.h"
#include "widgets/tabview/tab_view.h"
#include "widgets/text/text_view.h"
#include "widgets/treeview/node/tree_node_model.h"
#include "widgets/treeview/tree_elements.h"
#include "widgets/treeview/tree_model.h"
#include "widgets/treeview/tree_view.h"

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidgetAction>

namespace vyn::test {
namespace {

/// The last segment of an address, without its query.
QString tabPageName(const QString& url) {
    // The query is cut off before the path is split, so a slash inside a query cannot be taken for
    // a path separator. `orders.xml?title=Orders&closeable=false` gives `orders.xml`, and a key
    // without slash or query, such as `home`, comes back unchanged.
    return url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
}

/// Serves page templates by the last segment of their address.
class TabPagesLoader final : public ITemplateLoader {
public:
    // An address that `pages` does not list is served as an empty `<VYN/>` page, so opening it
    // does not fail. A test that expects an address to be refused therefore has to look at the
    // handled flag, not at a load error.
    QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString>, bool) override {
        // Counted before the lookup and without the query, so unlisted pages count too and one
        // page opened with different queries shares one counter.
        ++fetches[tabPageName(url)];
        const QString text = pages.value(tabPageName(url), QStringLiteral("<VYN/>"));
        co_return PageTemplate{url, Xml::tryParse(text)};
    }
    // Parses the markup handed over in the `templ8` parameter. It leaves `fetches` alone, so the
    // counters speak for `fetch` alone.
    QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString, bool, QHash<QString, QString> parameters) override {
        co_return Xml::tryParse(parameters.value(QStringLiteral("templ8")));
    }
    // Markup by page name, filled in `SetUp`; the keys must have the form `tabPageName` returns.
    QHash<QString, QString> pages;
    QHash<QString, int> fetches;
};

/// Answers every dialog with a scripted button.
class TabDialogServices final : public IPageServices {
public:
    // Notes the title and returns at once with whatever `answer` holds at that moment, so a test
    // sets `answer` before it triggers the close.
    QCoro::Task<std::optional<int>> showDialog(QObject*, Value, std::optional<QString>,
                                               std::optional<QString> title, QString) override {
        // A dialog without a title adds an empty string, which keeps the length of `asked` equal
        // to the number of dialogs raised.
        asked.append(title.value_or(QString()));
        co_return answer;
    }
    // Empty stands for a dialog dismissed without a button; otherwise it is the number of the
    // button pressed.
    std::optional<int> answer;
    QStringList asked;
};

// Joins the page building of `TableTest` with the window of `ViewHost`. The models are driven by
// broadcast events, and the results are read from the `TabModel`, from the views in `m_window` and
// from the two scripted services below.
class TabViewTest : public TableTest, protected ViewHost {
protected:
    // Installs the loader, the dialog service and the event manager factory through static
    // setters. They receive addresses of members of this fixture, so `TearDown` has to take them
    // out again before the fixture is destroyed.
    void SetUp() override {
        TableTest::SetUp();
        registerTabElements();
        registerTreeElements();
        registerModalElement();
        registerLayoutViews();
        registerTextViews();
        registerFormViews();
        registerTabViews();
        registerTreeViews();
        waitForFonts();
        TemplateLoader::setInstance(&pages);
        PageServices::setInstance(&dialogs);
        // Every page made while this is installed can get an event manager of its own, including
        // the pages opened into tabs. `broadcast` looks that manager up from the model it is
        // given.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
        // The button's id `shut` matters more than its onclick: the close test finds the button by
        // that id and broadcasts the close event from it.
        pages.pages[QStringLiteral("orders.xml")] = QStringLiteral(R"X(<VYN><TEXT value="Orders page"/>
            <BUTTON id="shut" value="x" onclick="close()"/></VYN>)X");
        pages.pages[QStringLiteral("people.xml")] =
            QStringLiteral(R"X(<VYN><TEXT value="People page"/></VYN>)X");
        pages.pages[QStringLiteral("edit.xml")] = QStringLiteral(R"X(<VYN><FORM id="f">
            <INPUT id="name" value="a"/></FORM></VYN>)X");
    }
    // Undoes `SetUp` in an order that matters: the window and its views go first, while the
    // services they may call are still installed, and the base class is torn down last.
    void TearDown() override {
        m_window.reset();
        FrameworkModel::setEventManagerFactory({});
        PageServices::setInstance(nullptr);
        // Hands the static setter the loader of the base fixture again, since `pages` dies with
        // this object.
        TemplateLoader::setInstance(&loader);
        TableTest::TearDown();
    }

    // `shared_from_this` requires that the model is already owned by a shared pointer, as the
    // models of a built page are. The view is laid out by the time it is returned.
    TabView* showTabs(TabModel* tabs, QSize size = QSize(500, 400)) {
        auto* view = showModel<TabView>(tabs->shared_from_this(), size);
        settle();
        return view;
    }
    // Runs a fixed eight frames and checks no condition. Work that may take longer, such as a page
    // arriving or a tab closing, is awaited with `waitFor` instead.
    void settle() {
        for (int i = 0; i < 8; ++i)
            frame();
    }

    // Sends the event through the manager belonging to `on`, which decides where it starts: a
    // model inside a tab's page reaches the tab view from within that page. `source` names the
    // raising model and may be null.
    void broadcast(WidgetModel* on, EventTypes type, Event::Parameters parameters,
                   WidgetModel* source = nullptr) {
        auto event = std::make_shared<Event>(type, std::move(parameters), source);
        EventManager::of(on)->broadcastEvent(event);
        // Read as soon as the broadcast returns, so it tells whether a handler claimed the event
        // at once, not whether the work it began has finished.
        lastHandled = event->handled();
    }
    // Carries addresses as well as the words `next`, `previous`, `first` and `last`, which travel
    // in the same `url` parameter.
    void open(WidgetModel* on, const QString& url, WidgetModel* source = nullptr) {
        broadcast(on, EventTypes::open, {{QStringLiteral("url"), url}}, source);
    }

    // Reduces the keys to page names in tab order, so two tabs that differ just in their query
    // would look alike here.
    QStringList keys(const TabModel& tabs) const {
        QStringList out;
        for (const auto& tab : tabs.tabs())
            out.append(tabPageName(tab.key));
        return out;
    }

    // Finding the view is not enough, because the page of a hidden tab can still have its views.
    // The text has to match exactly, be visible all the way up to the window and have a size.
    bool showsText(const QString& wanted) {
        for (TextView* text : findViews<TextView>(m_window.get()))
            if (text->visibleText() == wanted && WidgetView::isPresentTo(*text, m_window.get()) &&
                !text->size().isEmpty())
                return true;
        return false;
    }

    TabPagesLoader pages;
    TabDialogServices dialogs;
    // Outcome of the latest `broadcast` or `open`; the next one overwrites it.
    bool lastHandled = false;
};

// The second TAB has no id and gets its position, 1, as key. The lower-case `tab` element is not
// counted, so two keys result from three elements.
TEST_F(TabViewTest, StaticTabsAreKeyedByIdOrPositionAndShowOneAtATime) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TABVIEW id="tv"><TAB id="home"><TEXT value="Home tab"/></TAB><TAB><TEXT value="Second tab"/></TAB>
          <tab><TEXT value="not a tab"/></tab></TABVIEW></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(keys(*tabs), (QStringList{"home", "1"}));
    EXPECT_EQ(TabModel::titleOf(QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_FALSE(tabs->index());
    TabView* view = showTabs(tabs);
    EXPECT_TRUE(showsText(QStringLiteral("Home tab"))) << "the first tab shows, as the bar marks it";
    EXPECT_FALSE(tabs->index()) << "unset until a tab is chosen";
    tabs->setIndex(Value(qint64(1)));
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("Second tab")));
    EXPECT_FALSE(showsText(QStringLiteral("Home tab")));
    ASSERT_TRUE(view->tabBar() && view->tabBar()->isVisibleTo(m_window.get()));
    EXPECT_EQ(view->tabBar()->height(), int(TabView::kBarHeight));
    // With two tabs the valid positions are 0 and 1; 7 is not clamped to the last tab but leaves
    // the index empty.
    tabs->setIndex(Value(qint64(7)));
    EXPECT_FALSE(tabs->index()) << "outside the tabs: no value";
}

// Tabs are matched by address: opening orders, people and orders again gives two tabs, moves the
// index from 0 to 1 and back to 0, and fetches orders once. The second half goes through addresses
// that the tab view must leave to others.
TEST_F(TabViewTest, OpeningAnAddressTwiceGivesOneTabAndAbsoluteAddressesAreLeftToNavigation) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><TABVIEW id="tv" tabbutton="false"/>
        <BOX id="menu"/><MODAL id="win.xml"/></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    TabView* view = showTabs(tabs);
    EXPECT_FALSE(view->tabBar() && view->tabBar()->isVisibleTo(m_window.get()))
        << "no tabs: an empty container";
    auto* menu = find(page.get(), QStringLiteral("menu"));
    // The menu is given as source on this first opening alone. The later opening of the same
    // address has none, yet the page still names `menu` as its dependency.
    open(tabs, QStringLiteral("orders.xml?title=Orders&closeable=false"), menu);
    EXPECT_TRUE(lastHandled);
    open(tabs, QStringLiteral("people.xml"));
    open(tabs, QStringLiteral("orders.xml?title=Orders&closeable=false"));
    settle();
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->index(), 0) << "the open tab is shown again";
    EXPECT_EQ(pages.fetches.value(QStringLiteral("orders.xml")), 1) << "and not reloaded";
    EXPECT_EQ(tabs->shownPage()->dependency(), QStringLiteral("menu"));
    EXPECT_EQ(TabModel::titleOf(tabs->tabs()[0].key), QStringLiteral("Orders"));
    EXPECT_FALSE(TabModel::closeable(tabs->tabs()[0].key));
    EXPECT_TRUE(showsText(QStringLiteral("Orders page")));

    open(tabs, QStringLiteral("https://elsewhere.example/page.xml"));
    EXPECT_FALSE(lastHandled) << "absolute addresses go on to navigation";
    broadcast(tabs, EventTypes::open,
              {{QStringLiteral("url"), QStringLiteral("x.xml")},
               {QStringLiteral("modal"), QStringLiteral("true")}});
    EXPECT_FALSE(lastHandled);
    // The page holds a MODAL with this id. The loader would have served an empty page for the
    // name, so the unhandled event shows that the window's name was recognised.
    open(tabs, QStringLiteral("win.xml"), page.get());
    EXPECT_FALSE(lastHandled) << "the name of a window of the raising model";
    // A blank address is claimed and reported instead of being passed on. The toast keeps the
    // address as given, so its text ends in three spaces: one from the message and two from the
    // address.
    open(tabs, QStringLiteral("  "));
    EXPECT_TRUE(lastHandled);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Missing Template   ")));
}

// Two tabs are enough to see the wrap: from index 1 `next` leads to 0, and from 0 `previous` leads
// to 1. The orders tab was opened by the tree's `menu` node and the people tab by nobody, so the
// node's mark has to come and go with the moves.
TEST_F(TabViewTest, MovingBetweenTabsWrapsAndEveryMoveAnnouncesTheTabToATree) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TREEVIEW id="nav"><NODE id="root"><NODE id="menu" onclick="toast('x')"/><NODE id="other" onclick="toast('y')"/></NODE></TREEVIEW>
        <TABVIEW id="tv"/></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    auto* tree = find<TreeModel>(page.get(), QStringLiteral("nav"));
    ASSERT_TRUE(tabs && tree);
    // This view has no parent and is deleted by hand at the end. The checks in between are
    // EXPECTs, which do not leave the test, so the delete is reached even when one of them fails.
    auto* treeView = new TreeView(std::static_pointer_cast<TreeModel>(tree->shared_from_this()));
    showTabs(tabs);
    auto* menu = find(page.get(), QStringLiteral("menu"));
    open(tabs, QStringLiteral("orders.xml"), menu);
    open(tabs, QStringLiteral("people.xml"));
    EXPECT_EQ(tabs->index(), 1);
    auto* menuNode = find<TreeNodeModel>(page.get(), QStringLiteral("menu"));
    EXPECT_FALSE(menuNode->selected());
    open(tabs, QStringLiteral("next"));
    EXPECT_EQ(tabs->index(), 0) << "next on the last is the first";
    EXPECT_TRUE(menuNode->selected()) << "the tree marks the node that opened the shown tab";
    // Written in capitals to show that the words are matched in any case.
    open(tabs, QStringLiteral("PREVIOUS"));
    EXPECT_EQ(tabs->index(), 1);
    EXPECT_FALSE(menuNode->selected());
    open(tabs, QStringLiteral("first"));
    EXPECT_EQ(tabs->index(), 0);
    open(tabs, QStringLiteral("last"));
    EXPECT_EQ(tabs->index(), 1);
    delete treeView;
}

// Goes through close and refresh first with no tabs, then with two and at last with one, each step
// relying on the tabs the previous one left.
TEST_F(TabViewTest, CloseClosesTheTabWhoseRaisedItAndRefreshReplacesThePageOnce) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><TABVIEW id="tv"/></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    showTabs(tabs);
    broadcast(tabs, EventTypes::close, {});
    EXPECT_FALSE(lastHandled) << "without tabs close goes on to the page";
    broadcast(tabs, EventTypes::refresh, {});
    EXPECT_TRUE(lastHandled) << "refresh is consumed even with no tab shown";
    open(tabs, QStringLiteral("orders.xml"));
    open(tabs, QStringLiteral("people.xml"));
    settle();
    EXPECT_EQ(tabs->index(), 1);
    // The button on the hidden orders page closes its own tab, not the shown one.
    const std::weak_ptr<FrameworkModel> orders = tabs->tabs()[0].page;
    // The page's content may arrive after the tab itself exists, so the button is awaited before
    // it is used.
    ASSERT_TRUE(waitFor([&] { return find(orders.lock().get(), QStringLiteral("shut")) != nullptr; }));
    auto* shut = find(orders.lock().get(), QStringLiteral("shut"));
    broadcast(shut, EventTypes::close, {});
    EXPECT_TRUE(lastHandled);
    ASSERT_TRUE(waitFor([&] { return tabs->count() == 1; }));
    EXPECT_EQ(keys(*tabs), (QStringList{"people.xml"}));
    // Removing the tab at 0 moves people from 1 to 0; the index has to follow the page and not
    // keep its number.
    EXPECT_EQ(tabs->index(), 0) << "the shown tab stays shown";
    // Someone may still hold the closed page for a moment, so a page that is gone and one that is
    // disposed both count as closed.
    EXPECT_TRUE(orders.expired() || orders.lock()->disposed());

    const std::weak_ptr<FrameworkModel> before = tabs->tabs()[0].page;
    broadcast(tabs, EventTypes::refresh, {});
    // One fetch came from the opening and one from the refresh. Three would mean that a single
    // refresh loaded the page twice.
    EXPECT_EQ(pages.fetches.value(QStringLiteral("people.xml")), 2);
    EXPECT_TRUE(before.expired() || before.lock()->disposed()) << "the replaced page is disposed";
    EXPECT_EQ(tabs->count(), 1);

    // The numeric `until` of 0 is claimed but leaves the single tab open, whereas `home` below is
    // not claimed at all.
    broadcast(tabs, EventTypes::close, {{QStringLiteral("until"), QStringLiteral("0")}});
    EXPECT_TRUE(lastHandled);
    EXPECT_EQ(tabs->count(), 1);
    broadcast(tabs, EventTypes::close, {{QStringLiteral("until"), QStringLiteral("home")}});
    EXPECT_FALSE(lastHandled) << "an until that is no number is left to others";
    broadcast(tabs, EventTypes::close, {});
    ASSERT_TRUE(waitFor([&] { return tabs->count() == 0; }));
    EXPECT_FALSE(tabs->index());
}

// A tab written in the page has an id, not an address: a refresh builds it again from what the page
// writes, where loading its id as a page found nothing and showed the missing page in its place.
TEST_F(TabViewTest, RefreshBuildsATabWrittenInThePageAgainFromThePage) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TABVIEW id="tv"><TAB id="home"><VAR id="count" value="0"/><TEXT value="Home tab {count.value}"/></TAB>
        <TAB id="next"><TEXT value="Next tab"/></TAB></TABVIEW></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    showTabs(tabs);
    tabs->setIndex(Value(qint64(0)));
    settle();
    const std::weak_ptr<FrameworkModel> before = tabs->tabs()[0].page;
    // Changes the page's state so that the rebuilt page can be told from the old one: the text
    // goes from 0 to 5 here and must be back at 0 after the refresh.
    before.lock()->scope()->observable(QStringLiteral("count.value"))->set(Value(QStringLiteral("5")));
    settle();
    ASSERT_TRUE(showsText(QStringLiteral("Home tab 5")));
    broadcast(tabs, EventTypes::refresh, {});
    EXPECT_TRUE(lastHandled);
    settle();
    EXPECT_TRUE(pages.fetches.isEmpty()) << "nothing is fetched for an id";
    EXPECT_EQ(keys(*tabs), (QStringList{"home", "next"}));
    EXPECT_EQ(tabs->index(), 0);
    EXPECT_TRUE(before.expired() || before.lock()->disposed()) << "the replaced page is disposed";
    EXPECT_TRUE(showsText(QStringLiteral("Home tab 0"))) << "built afresh from the page";
}

// Tries to close the same changed form twice: with the dialog dismissed the tab must stay, and
// with button 1 it must go. The first attempt runs through the close event, the second through the
// view's close button path.
TEST_F(TabViewTest, ClosingATabWithUnsavedAnswersAsksItsFormFirst) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><TABVIEW id="tv"/></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    TabView* view = showTabs(tabs);
    open(tabs, QStringLiteral("people.xml"));
    open(tabs, QStringLiteral("edit.xml"));
    settle();
    const auto edit = tabs->tabs()[1].page;
    ASSERT_TRUE(waitFor([&] { return fieldOf(edit, QStringLiteral("name")) != nullptr; }));
    settle();
    answer(fieldOf(edit, QStringLiteral("name")), QStringLiteral("changed"));
    ASSERT_TRUE(formOf(edit, QStringLiteral("f"))->dirty());

    dialogs.answer = std::nullopt;
    broadcast(tabs, EventTypes::close, {});
    EXPECT_TRUE(lastHandled);
    ASSERT_TRUE(waitFor([&] { return !dialogs.asked.isEmpty(); }));
    // The dialog has been asked by now, but the close may still have to resume with the answer.
    // Handling pending events gives a wrong close the chance to happen before the tabs are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->count(), 2) << "the dialog closed: the tab stays";

    dialogs.answer = 1;
    // Runs the coroutine to its end, so the tabs can be checked without waiting. The argument is
    // the position of the edit tab.
    run(view->closeFromButton(1));
    // One dialog for each attempt; the dismissed one left the form changed, so it is asked again.
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(keys(*tabs), (QStringList{"people.xml"})) << "\"No\" closes without saving";
    EXPECT_EQ(tabs->index(), 0);
}

TEST_F(TabViewTest, CloseOtherTabsKeepsTheShownTabAtTheFront) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><TABVIEW id="tv" tabbar="false"/></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    TabView* view = showTabs(tabs);
    open(tabs, QStringLiteral("orders.xml"));
    open(tabs, QStringLiteral("people.xml"));
    open(tabs, QStringLiteral("edit.xml"));
    // The middle one of three is chosen so that there are tabs to close on both sides of it.
    tabs->setIndex(Value(qint64(1)));
    settle();
    ASSERT_TRUE(view->tabButton() && view->tabButton()->isVisibleTo(m_window.get()));
    EXPECT_FALSE(view->tabBar() && view->tabBar()->isVisibleTo(m_window.get()));
    // `QRect::right()` is left plus width minus one, so in a window 500 wide a button touching the
    // right edge ends at 499.
    EXPECT_EQ(view->tabButton()->geometry().right(), m_window->width() - 1) << "over the top right corner";
    const std::weak_ptr<FrameworkModel> orders = tabs->tabs()[0].page;
    // Position -1 stands for the entry that closes the other tabs. The kept tab moves from index 1
    // to 0.
    run(view->onButtonTap(-1));
    EXPECT_EQ(keys(*tabs), (QStringList{"people.xml"}));
    EXPECT_EQ(tabs->index(), 0);
    EXPECT_TRUE(orders.expired() || orders.lock()->disposed());
}

// Before a tab is chosen the first one shows, and the tab list marks it as the shown one: "Close other
// tabs" keeps it.
TEST_F(TabViewTest, CloseOtherTabsBeforeATabIsChosenKeepsTheFirstOneShown) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TABVIEW id="tv"><TAB id="home"><TEXT value="Home tab"/></TAB><TAB id="next"><TEXT value="Next tab"/></TAB>
        </TABVIEW></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    TabView* view = showTabs(tabs);
    ASSERT_FALSE(tabs->index());
    ASSERT_TRUE(showsText(QStringLiteral("Home tab")));
    QWidget* button = view->tabButton();
    ASSERT_TRUE(button);
    // The click takes window coordinates, so the button's centre is mapped to the window first.
    click(button->mapTo(m_window.get(), button->rect().center()));
    auto* menu = button->findChild<QMenu*>(QStringLiteral("tabList"));
    ASSERT_TRUE(menu && menu->isVisible());
    // Entry 0 is "Close other tabs" and the tabs follow from entry 1. The entries are widgets
    // inside widget actions, so the click goes to the widget.
    QWidget* closeOthers = qobject_cast<QWidgetAction*>(menu->actions().at(0))->defaultWidget();
    QTest::mouseClick(closeOthers, Qt::LeftButton, {}, closeOthers->rect().center());
    settle();
    EXPECT_EQ(keys(*tabs), (QStringList{"home"}));
    // The index was unset before; keeping the first tab also makes it the chosen one.
    EXPECT_EQ(tabs->index(), 0);
    EXPECT_TRUE(showsText(QStringLiteral("Home tab")));
}

// Compares pixels of the rendered bar and of the list entries with theme colours. The bar is split
// evenly between two tabs, so a quarter of its width is the middle of the first and three quarters
// the middle of the second: 100 and 300 in a bar 400 wide.
TEST_F(TabViewTest, TheShownTabsMarkerFillsItAndTheTabListColoursItsEntries) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TABVIEW id="tv"><TAB id="home"><TEXT value="Home tab"/></TAB><TAB id="next"><TEXT value="Next tab"/></TAB></TABVIEW></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    TabView* view = showTabs(tabs);
    QWidget* bar = view->tabBar();
    ASSERT_TRUE(bar);
    const QImage image = shot();
    const QPoint origin = bar->mapTo(m_window.get(), QPoint());
    const QColor surface = ViewTheme::color(QStringLiteral("surface"));
    // Down the middle of the shown tab, at its bottom edge and at its top part: the marker's colour.
    const int middle = origin.x() + bar->width() / 4;
    EXPECT_EQ(image.pixelColor(middle, origin.y() + bar->height() - 2), surface) << "bottom half";
    EXPECT_EQ(image.pixelColor(middle, origin.y() + 3), surface) << "top half";
    EXPECT_NE(image.pixelColor(origin.x() + bar->width() * 3 / 4, origin.y() + bar->height() - 2), surface)
        << "the other tab is unmarked";

    QWidget* button = view->tabButton();
    ASSERT_TRUE(button);
    click(button->mapTo(m_window.get(), button->rect().center()));
    auto* menu = button->findChild<QMenu*>(QStringLiteral("tabList"));
    ASSERT_TRUE(menu);
    const auto actions = menu->actions();
    // "Close other tabs" and the two tabs.
    ASSERT_EQ(actions.size(), 3);
    // Looks for one pixel near the colour, since smoothed glyph edges blend with the background.
    // The differences of the three channels are added up and must stay below 40: 10, 10 and 10
    // match, 20, 20 and 0 do not.
    const auto hasColour = [](QWidget* entry, const QColor& colour) {
        const QImage drawn = entry->grab().toImage();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <
                    40)
                    return true;
            }
        return false;
    };
    std::vector<QWidget*> entries;
    for (QAction* action : actions) {
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        ASSERT_TRUE(widgetAction);
        entries.push_back(widgetAction->defaultWidget());
        EXPECT_EQ(entries.back()->minimumHeight(), 48);
    }
    EXPECT_TRUE(hasColour(entries[1], ViewTheme::color(QStringLiteral("primary")))) << "the shown tab";
    EXPECT_TRUE(hasColour(entries[2], ViewTheme::color(QStringLiteral("secondary")))) << "the others";
    EXPECT_FALSE(hasColour(entries[2], ViewTheme::color(QStringLiteral("primary"))));
    // Choosing an entry shows its tab.
    QTest::mouseClick(entries[2], Qt::LeftButton, {}, entries[2]->rect().center());
    settle();
    EXPECT_EQ(tabs->index(), 1);
    EXPECT_TRUE(showsText(QStringLiteral("Next tab")));
}

// Opens the list once per row of a table, walks to an entry with the arrow keys and chooses it
// with Return. The rows build on each other, as the last one closes every tab but the one the row
// before it chose.
TEST_F(TabViewTest, TheTabListIsWorkedWithTheKeyboard) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TABVIEW id="tv"><TAB id="home"><TEXT value="Home tab"/></TAB><TAB id="next"><TEXT value="Next tab"/></TAB>
        <TAB id="last"><TEXT value="Last tab"/></TAB></TABVIEW></VYN>)X"));
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tv"));
    ASSERT_TRUE(tabs);
    TabView* view = showTabs(tabs);
    QWidget* button = view->tabButton();
    ASSERT_TRUE(button);
    // Lists opened earlier can still be children of the button, so the visible one is taken; null
    // when none is open.
    const auto openList = [&] {
        click(button->mapTo(m_window.get(), button->rect().center()));
        QMenu* menu = nullptr;
        for (QMenu* found : button->findChildren<QMenu*>(QStringLiteral("tabList")))
            if (found->isVisible())
                menu = found;
        return menu;
    };
    const auto entryOf = [](QAction* action) {
        return qobject_cast<QWidgetAction*>(action)->defaultWidget();
    };
    const QColor mark = ViewTheme::color(QStringLiteral("surfacevariant"));
    // Samples one pixel near the left edge at half height, where the background shows instead of
    // the label, and wants the exact colour.
    const auto marked = [&](QAction* action) {
        QWidget* entry = entryOf(action);
        return entry->grab().toImage().pixelColor(4, entry->height() / 2) == mark;
    };
    // Entry numbers are one above tab positions because entry 0 closes the others: entry 3 is the
    // tab at 2. The final row keeps "Last tab", which thereby moves from index 2 to 0.
    const struct {
        int entry;
        std::optional<int> index;
        QString shows;
    } cases[] = {
        {2, 1, QStringLiteral("Next tab")},
        {3, 2, QStringLiteral("Last tab")},
        {0, 0, QStringLiteral("Last tab")},
    };
    for (const auto& c : cases) {
        // Choosing an entry may delete the menu, and the guarded pointer then turns null instead
        // of dangling.
        const QPointer<QMenu> menu = openList();
        ASSERT_TRUE(menu);
        QAction* wanted = menu->actions().at(c.entry);
        // Four entries need fewer than eight presses, so the limit just stops the loop when the
        // keys do not reach the entry.
        for (int i = 0; i < 8 && menu->activeAction() != wanted; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), wanted) << "the arrow keys reach entry " << c.entry;
        EXPECT_TRUE(marked(wanted)) << "the entry the keyboard is on stands out";
        for (QAction* other : menu->actions())
            if (other != wanted)
                EXPECT_FALSE(marked(other));
        QTest::keyClick(menu, Qt::Key_Return);
        settle();
        EXPECT_TRUE(!menu || !menu->isVisible());
        EXPECT_EQ(tabs->index(), c.index) << "entry " << c.entry;
        EXPECT_TRUE(showsText(c.shows));
    }
    EXPECT_EQ(tabs->count(), 1) << "Close other tabs, chosen with Return, kept the shown tab only";
}

} // namespace
} // namespace vyn::test
