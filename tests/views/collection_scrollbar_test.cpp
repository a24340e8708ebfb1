// The scroll bar of the collections as a user meets it on a real page: beside the items while they
// overflow, so that what stands at an item's far edge shows whole and takes the pointer there, and
// nowhere while they fit, so that the items keep the whole width.

#include "support/case_names.h"
#include "support/page_window.h"

#include "widgets/grid/grid_elements.h"
#include "widgets/grid/grid_view.h"
#include "widgets/list/list_elements.h"
#include "widgets/list/list_view.h"
#include "widgets/menu/menu_elements.h"
#include "widgets/menu/menu_view.h"
#include "widgets/treeview/tree_elements.h"
#include "widgets/treeview/tree_view.h"

#include <QScrollBar>
#include <QTest>

namespace vyn::test {
namespace {

using test::PrintTo;

struct BarCase {
    const char* name;
    /// The collection with id "c"; %1 is its items.
    const char* collection;
    /// One item; %1 is its number. Its element "e%1" stands at its far edge, green; a click on an item
    /// that runs an event string sets "picked" to its number.
    const char* item;
    bool runsOnclick;
};

class CollectionScrollbarTest : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        registerListElements();
        registerListViews();
        registerGridElements();
        registerGridViews();
        registerMenuElements();
        registerMenuViews();
        registerTreeElements();
        registerTreeViews();
    }

    void showCollection(const QString& collection, const QString& item, int count, QSize size) {
        QString items;
        for (int i = 0; i < count; ++i)
            items += item.arg(i);
        showPage(QStringLiteral(R"(<VYN><VAR id="picked" value="none"/>%1</VYN>)").arg(collection.arg(items)),
                 size);
        for (int i = 0; i < 6; ++i)
            frame();
    }

    /// The scroll bar shown in the window, or null.
    QScrollBar* shownBar() const {
        for (QScrollBar* bar : m_window->findChildren<QScrollBar*>())
            if (bar->isVisibleTo(m_window.get()))
                return bar;
        return nullptr;
    }
    QRect windowRect(const QWidget* widget) const {
        return QRect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
    }
};

class CollectionItemsBarTest : public CollectionScrollbarTest, public ::testing::WithParamInterface<BarCase> {
protected:
    void showItems(int count) {
        showCollection(QString::fromLatin1(GetParam().collection), QString::fromLatin1(GetParam().item),
                       count, QSize(300, 400));
    }
};

TEST_P(CollectionItemsBarTest, ItemsThatOverflowEndBesideTheBarAndShowTheirFarEdgeWhole) {
    showItems(40);
    const QScrollBar* bar = shownBar();
    ASSERT_TRUE(bar) << "a desktop system shows the bar while the items overflow";
    const QRect where = windowRect(bar);
    EXPECT_EQ(where.right(), m_window->width() - 1);
    const QRect end = rectOf(QStringLiteral("e0"));
    ASSERT_FALSE(end.isEmpty());
    EXPECT_EQ(end.right(), where.left() - 1) << "the item ends where the bar begins";
    const QPoint farEdge(end.right(), end.center().y());
    EXPECT_EQ(shotOnWhite().pixelColor(farEdge), QColor(Qt::green)) << "nothing covers the item's far edge";
    // The pointer there reaches the item, not the bar.
    QWidget* hit = m_window->childAt(farEdge);
    ASSERT_TRUE(hit);
    EXPECT_FALSE(hit == bar || bar->isAncestorOf(hit) || hit->isAncestorOf(bar));
    if (GetParam().runsOnclick) {
        click(farEdge);
        EXPECT_TRUE(QTest::qWaitFor([&] { return value(QStringLiteral("picked.value")) == "0"; }, 10'000))
            << value(QStringLiteral("picked.value")).toStdString();
    }

    // The last item comes to rest at the bottom, beside the bar too.
    wheel(QPoint(100, 200), QPoint(0, -120 * 40));
    frame();
    const QRect last = rectOf(QStringLiteral("e39"));
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(last.bottom(), m_window->height() - 1);
    EXPECT_EQ(last.right(), where.left() - 1);
}

TEST_P(CollectionItemsBarTest, ItemsThatFitKeepTheWholeWidth) {
    showItems(2);
    EXPECT_FALSE(shownBar());
    const QRect end = rectOf(QStringLiteral("e0"));
    ASSERT_FALSE(end.isEmpty());
    EXPECT_EQ(end.right(), m_window->width() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionItemsBarTest,
    ::testing::Values(
        BarCase{
            "list", R"X(<LIST id="c">%1</LIST>)X",
            R"X(<ITEM onclick="set('picked', '%1')"><ROW height="40"><BOX expand="true"/><BOX id="e%1" width="40" height="40" color="#00FF00"/></ROW></ITEM>)X",
            true},
        BarCase{
            "grid", R"X(<GRID id="c">%1</GRID>)X",
            R"X(<ITEM width="280" height="40"><ROW height="40"><BOX expand="true"/><BOX id="e%1" width="40" height="40" color="#00FF00"/></ROW></ITEM>)X",
            false},
        BarCase{
            "tree", R"X(<TREEVIEW id="c">%1</TREEVIEW>)X",
            R"X(<NODE id="n%1" onclick="set('picked', '%1')"><ROW height="40"><BOX expand="true"/><BOX id="e%1" width="40" height="40" color="#00FF00"/></ROW></NODE>)X",
            true}),
    test::CaseNames());

TEST_F(CollectionScrollbarTest, TilesStandCentredBesideTheBar) {
    showCollection(QStringLiteral(R"X(<MENU id="c">%1</MENU>)X"),
                   QStringLiteral(R"X(<ITEM id="m%1" title="Tile %1"/>)X"), 6, QSize(400, 400));
    const QScrollBar* bar = shownBar();
    ASSERT_TRUE(bar);
    const QRect where = windowRect(bar);
    const QRect tile = rectOf(QStringLiteral("m0"));
    ASSERT_FALSE(tile.isEmpty());
    EXPECT_LT(tile.right(), where.left());
    EXPECT_NEAR(tile.left(), where.left() - 1 - tile.right(), 1) << "as far from the bar as from the left";
}

} // namespace
} // namespace vyn::test
