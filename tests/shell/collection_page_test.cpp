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
#include "views/item_list_view.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vyn {
namespace {

// Runs the whole program against a served application or the built-in demo and judges the
// collections by what is on screen. Pages and rows are served before the application's tile is
// clicked, because that click makes the program fetch them. Loading is asynchronous, so a test
// waits for a text or a view to appear before it touches anything that depends on it. The long
// list test is one chain of steps on the same list: layout, an edit, a scroll, then a reload, each
// relying on the state the step before left.
class CollectionPageTest : public ShellTest {
protected:
    void openServedApp() {
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        // The launcher finds the tile by the same address that went into the form, and the wait
        // keeps the click below from landing on a null tile.
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        settle();
    }
    // The search starts at whatever view is on top now and gives null when there is none or it
    // holds no V. Call it again once another page has opened, because an earlier result belongs to
    // the earlier page.
    template <class V> V* first() const {
        QWidget* top = shell->topView();
        const auto views = top ? test::findViews<V>(top) : std::vector<V*>{};
        return views.empty() ? nullptr : views.front();
    }
};

TEST_F(CollectionPageTest, EveryCollectionShowsOnAServedPage) {
    serve(QStringLiteral("app/people.json"), R"X([{"name":"Cleo"},{"name":"Ada"},{"name":"Bo"}])X");
    serve(QStringLiteral("app/orders.xml"), R"X(<VYN><TEXT value="The orders tab"/></VYN>)X");
    // The list and the grid share one source, so the prefixes "List" and "Grid" tell which of them
    // drew a name. The tab view starts with no tabs, and only the tree's leaf opens one.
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
    // After this wait "List Bo" needs none of its own: the three rows come in one answer, and at
    // 30 high they all fit the list's height of 150.
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("List Cleo")); }));
    EXPECT_TRUE(showsText(QStringLiteral("List Bo")));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Grid Ada")); }));
    ASSERT_TRUE(first<TreeView>());
    ASSERT_TRUE(first<MenuView>());
    EXPECT_EQ(test::findViews<MenuItemView>(first<MenuView>()).size(), 1u);

    // A tap on the tree's leaf opens its page in the tab view, and the tree marks the leaf.
    TreeNodeView* leaf = nullptr;
    // The search yields the root node as well as the leaf, so the leaf is picked by its model's
    // id. The root is expanded in the template, which lets the leaf be laid out and clicked.
    for (TreeNodeView* node : test::findViews<TreeNodeView>(first<TreeView>()))
        if (node->model()->id() == QStringLiteral("go"))
            leaf = node;
    ASSERT_TRUE(leaf && leaf->headerRect());
    QTest::mouseClick(leaf, Qt::LeftButton, {}, leaf->headerRect()->center().toPoint());
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("The orders tab")); }));
    TabView* tabs = first<TabView>();
    ASSERT_TRUE(tabs);
    // Exactly one tab shows that the click opened the page once.
    EXPECT_EQ(tabs->tabs()->count(), 1);
    EXPECT_TRUE(static_cast<TreeNodeModel*>(leaf->model())->selected());
}

TEST_F(CollectionPageTest, TheDemoShowsItsListAndItsTabView) {
    start();
    // A fatal assertion inside a helper returns from the helper only; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(openDemo());

    // An open event sent through System opens the page by its url, with no widget to click.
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

TEST_F(CollectionPageTest, AListOfRowsOfThreeLengthsShowsEachWholeScrollsByItsThumbAndKeepsAnEdit) {
    // A short, a long and a middling text over and over, each row on its own colour.
    const QStringList texts{QStringLiteral("Short."),
                            QString(QStringLiteral("A long text that wraps. ")).repeated(14),
                            QString(QStringLiteral("Middling text here. ")).repeated(4)};
    // These match Qt::red, Qt::green and Qt::blue exactly, which the pixel scan relies on. Index i
    // % 3 pairs them with the texts: row 0 is short and red, row 1 long and green, row 2 middling
    // and blue.
    const QStringList colors{QStringLiteral("#FF0000"), QStringLiteral("#00FF00"), QStringLiteral("#0000FF")};
    QByteArray rows = "[";
    for (int i = 0; i < 60; ++i)
        rows += QStringLiteral(R"(%1{"text":"%2","color":"%3","q":"0"})")
                    .arg(i ? "," : "", texts[i % 3], colors[i % 3])
                    .toUtf8();
    serve(QStringLiteral("app/rows.json"), rows + "]");
    // The item has no height, so each row must take its height from its text and input. The
    // padding of 24 leaves a bare strip of the row's colour for the pixel scan.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="rows" url="rows.json" autoexecute="true"/>
        <COLUMN>
          <BUTTON id="reload" value="Reload" onclick="rows.start()"/>
          <LIST id="l" data="rows" width="400" height="500">
            <ITEM id="p" color="{p.data.color}" padding="0,0,0,24">
              <TEXT value="{p.data.text}"/><INPUT id="q" value="{p.data.q}" width="120"/>
            </ITEM>
          </LIST>
        </COLUMN></VYN>)X");
    openServedApp();
    // The chain guards each stage in turn: page not open yet, list not built, row not laid out.
    // Once row 2 has a view, the three rows can be measured.
    ASSERT_TRUE(waitFor([&] {
        ListLayoutView* view = first<ListLayoutView>();
        return view && view->itemList() && view->itemList()->viewAt(2);
    }));
    settle();
    ListLayoutView* view = first<ListLayoutView>();
    ItemListView* items = view->itemList();
    QWidget* window = shell->topView();
    // Window coordinates let rows be compared with each other and with the pixels of the grabbed
    // image.
    const auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(window, QPoint()), w->size()); };

    // Each row whole, one after the other with no gap: down the left edge red, green, blue.
    const QRect a = rectOf(items->viewAt(0));
    const QRect b = rectOf(items->viewAt(1));
    const QRect c = rectOf(items->viewAt(2));
    EXPECT_GT(b.height(), 2 * a.height());
    // QRect's bottom is top + height - 1, so a row at 100 with height 40 ends at 139 and the next
    // must start at 140.
    EXPECT_EQ(b.top(), a.bottom() + 1);
    EXPECT_EQ(c.top(), b.bottom() + 1);
    // The dynamic_cast passes over plain Qt widgets inside a row, and views not present to the
    // window are left out. What remains must lie wholly within the row's own rectangle.
    for (int i = 0; i < 3; ++i)
        for (QWidget* child : items->viewAt(i)->findChildren<QWidget*>())
            if (dynamic_cast<WidgetView*>(child) && WidgetView::isPresentTo(*child, window))
                EXPECT_TRUE(items->viewAt(i)->rect().contains(
                    QRect(child->mapTo(items->viewAt(i), QPoint()), child->size())))
                    << "row " << i << " shows all it holds";
    const QImage image = window->grab().toImage();
    QString seen;
    QString where;
    for (int y = a.top(); y <= c.bottom(); ++y) {
        const QColor pixel = image.pixelColor(a.left() + 6, y);
        const QChar colour = pixel == QColor(Qt::red)     ? 'r'
                             : pixel == QColor(Qt::green) ? 'g'
                             : pixel == QColor(Qt::blue)  ? 'b'
                                                          : '?';
        // Only a change of colour is recorded, so three unbroken bands give "rgb", while a single
        // stray line between the first two rows would give "r?gb". The second string notes where
        // each band starts, for the failure message.
        if (seen.isEmpty() || seen.back() != colour) {
            seen.append(colour);
            where += QStringLiteral(" %1@%2(%3)").arg(colour).arg(y).arg(pixel.name());
        }
    }
    EXPECT_EQ(seen, QStringLiteral("rgb")) << where.toStdString() << " rows " << a.top() << "," << b.top()
                                           << "," << c.top() << "," << c.bottom();

    // An answer in the second row.
    auto* edit = items->viewAt(1)->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    ASSERT_TRUE(edit->hasFocus());
    // Selecting all makes the typed digits replace the served "0" instead of joining it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("777"));
    settle();

    // The thumb of the scroll bar, dragged to the end and back.
    ScrollbarHostView* host = items->scrollbar();
    ASSERT_TRUE(host && host->bar()->isVisibleTo(window));
    QScrollBar* bar = host->bar();
    // The option is filled by hand because QScrollBar's own initStyleOption is protected. The
    // thumb's place is worked out anew on each call, since the previous drag moved it.
    const auto dragThumb = [&](int to) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect thumb =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center());
        // Multiplying before dividing makes step 8 land exactly on the target: from 20 to 499 the
        // first move goes to 20 + 479 / 8 = 79 and the last to 499.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(
                bar, QPoint(thumb.center().x(), thumb.center().y() + (to - thumb.center().y()) * step / 8));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.center().x(), to));
        settle();
    };
    dragThumb(bar->height() - 1);
    EXPECT_GT(items->metrics().pixels, 1000) << "the thumb moved the list";
    // Rows far from the visible part have no view, so viewAt gives null for them.
    EXPECT_FALSE(items->viewAt(0)) << "the first rows went out of the window";
    dragThumb(0);
    EXPECT_EQ(items->metrics().pixels, 0);
    ASSERT_TRUE(items->viewAt(1));
    // The row's view may have been built again during the scroll, so the editor is looked up
    // afresh and the old pointer is not used.
    edit = items->viewAt(1)->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("777")) << "kept across the scroll";

    // A reload: the answer that could not be posted stays, shown and still to be posted.
    WidgetView* reload = viewWith<WidgetView>(QStringLiteral("reload"));
    ASSERT_TRUE(reload);
    // The page has already loaded once, so only a count above this one proves that the button
    // asked again.
    const int loads = int(server.requestsTo(QStringLiteral("/app/rows.json")).size());
    QTest::mouseClick(reload, Qt::LeftButton, {}, reload->rect().center());
    ASSERT_TRUE(
        waitFor([&] { return int(server.requestsTo(QStringLiteral("/app/rows.json")).size()) > loads; }));
    settle();
    auto* list = static_cast<ListModel*>(view->list());
    // A request seen by the server is not yet an answer in the list, so the rows are read only
    // once the list is no longer busy.
    ASSERT_TRUE(waitFor([&] { return !list->busy(); }));
    settle();
    ASSERT_TRUE(items->viewAt(1));
    edit = items->viewAt(1)->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    // The served row still says "0", so 777 can only be the kept edit.
    EXPECT_EQ(edit->text(), QStringLiteral("777")) << "kept across the reload";
    EXPECT_TRUE(list->dirty());
}

} // namespace
} // namespace vyn
