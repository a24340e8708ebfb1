// Lists, grids, tree views, tab views and tile menus on a page of a served application, built through
// the program's own start-up composition: each shows what its template and its rows say.

#include "shell/shell_fixture.h"

#include "event/event.h"

#include "widgets/grid/grid_view.h"
#include "widgets/list/list_model.h"
#include "widgets/list/list_view.h"
#include "widgets/menu/menu_view.h"
#include "widgets/tabview/tab_model.h"
#include "widgets/tabview/tab_view.h"
#include "widgets/treeview/tree_view.h"

namespace vyn {
namespace {

class CollectionPageTest : public ShellTest {
protected:
    void openServedApp() {
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        settle();
    }
    template <class V> V* first() const {
        QWidget* top = shell->topView();
        const auto views = top ? test::findViews<V>(top) : std::vector<V*>{};
        return views.empty() ? nullptr : views.front();
    }
};

TEST_F(CollectionPageTest, EveryCollectionShowsOnAServedPage) {
    serve(QStringLiteral("app/people.json"), R"X([{"name":"Cleo"},{"name":"Ada"},{"name":"Bo"}])X");
    serve(QStringLiteral("app/orders.xml"), R"X(<VYN><TEXT value="The orders tab"/></VYN>)X");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="people" url="people.json" autoexecute="true"/>
        <ROW>
          <COLUMN width="300">
            <LIST id="l" data="people" height="150"><ITEM id="p" height="30"><TEXT value="List {p.data.name}"/></ITEM></LIST>
            <GRID id="g" data="people" height="100"><ITEM id="q" width="90" height="40"><TEXT value="Grid {q.data.name}"/></ITEM></GRID>
            <TREEVIEW id="t" height="120"><NODE id="root" label="Menu" expanded="true"><NODE id="go" label="Orders" onclick="open('orders.xml')"/></NODE></TREEVIEW>
          </COLUMN>
          <COLUMN width="600">
            <TABVIEW id="tabs" height="200"/>
            <MENU id="m" height="300"><ITEM title="Tile one"/></MENU>
          </COLUMN>
        </ROW></VYN>)X");
    openServedApp();
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("List Cleo")); }));
    EXPECT_TRUE(showsText(QStringLiteral("List Bo")));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Grid Ada")); }));
    ASSERT_TRUE(first<TreeView>());
    ASSERT_TRUE(first<MenuView>());
    EXPECT_EQ(test::findViews<MenuItemView>(first<MenuView>()).size(), 1u);

    // A tap on the tree's leaf opens its page in the tab view, and the tree marks the leaf.
    TreeNodeView* leaf = nullptr;
    for (TreeNodeView* node : test::findViews<TreeNodeView>(first<TreeView>()))
        if (node->model()->id() == QStringLiteral("go"))
            leaf = node;
    ASSERT_TRUE(leaf && leaf->headerRect());
    QTest::mouseClick(leaf, Qt::LeftButton, {}, leaf->headerRect()->center().toPoint());
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("The orders tab")); }));
    TabView* tabs = first<TabView>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabs()->count(), 1);
    EXPECT_TRUE(static_cast<TreeNodeModel*>(leaf->model())->selected());
}

TEST_F(CollectionPageTest, TheDemoShowsItsListAndItsTabView) {
    start();
    const QString demo = QStringLiteral("file://applications/demo");
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(demo) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(demo), Qt::LeftButton);
    ASSERT_TRUE(
        waitFor([this] { return showsText(QStringLiteral("Welcome to the VYN demo application.")); }));

    System::instance().broadcastEvent(std::make_shared<Event>(
        EventTypes::open, Event::Parameters{{QStringLiteral("url"), QStringLiteral("list.xml")}}));
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Ada")); }))
        << "rows of the page's own file";
    EXPECT_TRUE(showsText(QStringLiteral("Engineer, London")));

    System::instance().broadcastEvent(std::make_shared<Event>(
        EventTypes::open, Event::Parameters{{QStringLiteral("url"), QStringLiteral("tabs.xml")}}));
    ASSERT_TRUE(waitFor([this] { return first<TabView>() != nullptr; }));
    TabView* tabs = first<TabView>();
    EXPECT_EQ(tabs->tabs()->count(), 1);
    tabs->tabs()->setIndex(Value(qint64(0)));
    EXPECT_TRUE(waitFor([this] {
        return showsText(QStringLiteral("A tab view: the tree on the left opens pages in tabs here."));
    }));
}

} // namespace
} // namespace vyn
