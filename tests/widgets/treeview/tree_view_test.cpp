// The tree view on real pages: its leaves, the `focusnode` events that select one (shared between two
// trees), and what a user sees and taps: branches that open and close, leaves that select themselves.

#include "widgets/table/table_fixture.h"

#include "event/event_manager.h"
#include "support/view_host.h"
#include "views/layout_views.h"
#include "widgets/text/text_view.h"
#include "widgets/treeview/node/tree_node_model.h"
#include "widgets/treeview/tree_elements.h"
#include "widgets/treeview/tree_model.h"
#include "widgets/treeview/tree_view.h"

namespace vyn::test {
namespace {

// Joins the page fixture to a window host, so one test can compare the models of a page and then
// tap the views drawn from that same page.
class TreeViewTest : public TableTest, protected ViewHost {
protected:
    void SetUp() override {
        TableTest::SetUp();
        registerTreeElements();
        registerLayoutViews();
        registerTextViews();
        registerTreeViews();
        waitForFonts();
        // The factory is a static setting and has to be in place before a test builds its page,
        // because focus() reaches the trees through the event manager found from a model.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
    }
    void TearDown() override {
        // The window goes first, so its views are destroyed while the base fixture still stands.
        // The static factory is then emptied, or later tests in the same process would inherit it.
        m_window.reset();
        FrameworkModel::setEventManagerFactory({});
        TableTest::TearDown();
    }

    // Keeps the order of the nodes, so a comparison with the result checks document order as well
    // as membership.
    static QStringList ids(const std::vector<TreeNodeModel*>& nodes) {
        QStringList out;
        for (const TreeNodeModel* node : nodes)
            out.append(node->id());
        return out;
    }
    // Looks at leaves only: a selected branch would not appear here, and an empty list means that
    // no leaf of this tree is selected.
    static QStringList selected(const TreeModel& tree) {
        QStringList out;
        for (const TreeNodeModel* leaf : tree.leaves())
            if (leaf->selected())
                out.append(leaf->id());
        return out;
    }
    // Sends the event through the manager that belongs to the given model and returns whether a
    // listener marked it as handled. The flag is read straight after the broadcast, so the trees
    // must answer within that call.
    bool focus(WidgetModel* on, const QString& key) {
        auto event =
            std::make_shared<Event>(EventTypes::focusnode, Event::Parameters{{QStringLiteral("key"), key}});
        EventManager::of(on)->broadcastEvent(event);
        return event->handled();
    }
    // Treats a view that is hidden inside the window as absent, so a null result can mean a closed
    // branch as well as an unknown id. Tests look views up again by id after a tap instead of
    // relying on an earlier pointer.
    TreeNodeView* nodeView(const QString& id) {
        for (TreeNodeView* view : findViews<TreeNodeView>(m_window.get()))
            if (view->model()->id() == id && view->isVisibleTo(m_window.get()))
                return view;
        return nullptr;
    }
    // Taps the middle of the header rather than of the whole node view, then runs four frames so
    // the result is laid out before the caller looks. A failed assertion leaves this helper only;
    // the calling test goes on.
    void tapHeader(TreeNodeView* view) {
        ASSERT_TRUE(view && view->headerRect());
        click(view->mapTo(m_window.get(), view->headerRect()->center().toPoint()));
        for (int i = 0; i < 4; ++i)
            frame();
    }
};

// In t1 the childless nodes are A1, A2 and B, and B alone among them has no onclick. X exists only
// in t2, which lets a key miss the first tree and still be found by the second.
const QString kTrees = QStringLiteral(R"X(<VYN>
    <TREEVIEW id="t1">
      <NODE id="R" label="Root" expanded="true">
        <NODE id="A" label="Branch" expanded="true"><NODE id="A1" label="First" onclick="toast('A1')"/><NODE id="A2" label="Second" onclick="toast('A2')"/></NODE>
        <NODE id="B" label="Plain"/>
      </NODE>
    </TREEVIEW>
    <TREEVIEW id="t2"><NODE id="S"><NODE id="X" onclick="toast('X')"/></NODE></TREEVIEW>
    </VYN>)X");

TEST_F(TreeViewTest, LeavesAreTheChildlessNodesAndFocusnodeSelectsOneAcrossTrees) {
    const auto page = framePage(kTrees);
    auto* first = find<TreeModel>(page.get(), QStringLiteral("t1"));
    auto* second = find<TreeModel>(page.get(), QStringLiteral("t2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ids(first->rootNodes()), (QStringList{"R"}));
    EXPECT_EQ(ids(first->leaves()), (QStringList{"A1", "A2", "B"}));
    // Both trees listen while their views are there, the first ahead of the second.
    TreeView one(std::static_pointer_cast<TreeModel>(first->shared_from_this()));
    // Constructing the views is what makes the trees listen, so their order here decides who sees
    // a key first. Swapping them would change the handled results below.
    TreeView two(std::static_pointer_cast<TreeModel>(second->shared_from_this()));

    EXPECT_TRUE(focus(first, QStringLiteral("A2")));
    EXPECT_EQ(selected(*first), (QStringList{"A2"}));
    // The first tree does not know X, so it drops A2 and leaves the event unhandled; the second
    // then selects X and the broadcast reports true.
    EXPECT_TRUE(focus(first, QStringLiteral("X")));
    EXPECT_TRUE(selected(*first).isEmpty()) << "a key the first tree lacks deselects its leaves";
    EXPECT_EQ(selected(*second), (QStringList{"X"})) << "and the second tree gets its turn";
    EXPECT_TRUE(focus(first, QStringLiteral("A")));
    EXPECT_TRUE(selected(*first).isEmpty()) << "a branch selects no leaf, yet is the first tree's";
    EXPECT_EQ(selected(*second), (QStringList{"X"})) << "handled by the first: the second never saw it";
    // No tree has this key, so each one in turn clears its selection and the event ends unhandled.
    EXPECT_FALSE(focus(first, QStringLiteral("nowhere")));
    EXPECT_TRUE(selected(*second).isEmpty());
}

TEST_F(TreeViewTest, BranchesOpenAndCloseAndLeavesWithOnclickSelectThemselves) {
    const auto page = framePage(kTrees);
    auto* tree = find<TreeModel>(page.get(), QStringLiteral("t1"));
    ASSERT_TRUE(tree);
    showModel(tree->shared_from_this(), QSize(300, 300));
    for (int i = 0; i < 4; ++i)
        frame();
    ASSERT_TRUE(nodeView(QStringLiteral("A1")));
    TreeNodeView* plain = nodeView(QStringLiteral("B"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->dimmed()) << "a leaf without onclick is dimmed";
    EXPECT_FALSE(nodeView(QStringLiteral("A1"))->dimmed());

    // The model belongs to the page and can be kept across taps, unlike the views, which are
    // fetched anew.
    auto* a1 = find<TreeNodeModel>(page.get(), QStringLiteral("A1"));
    EXPECT_FALSE(nodeView(QStringLiteral("A1"))->header().dash);
    // Position and header size are noted before the tap, to be compared once the dash is drawn.
    const std::optional<QRectF> before = nodeView(QStringLiteral("A1"))->headerRect();
    const int belowBefore = nodeView(QStringLiteral("A2"))->mapTo(m_window.get(), QPoint()).y();
    tapHeader(nodeView(QStringLiteral("A1")));
    EXPECT_TRUE(a1->selected());
    // Selection is visible right after the tap, but the onclick call arrives later and has to be
    // waited for.
    ASSERT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("toast('A1')")); }));
    frame();
    const TreeNodeView::Header header = nodeView(QStringLiteral("A1"))->header();
    EXPECT_TRUE(header.dash) << "the dash before a selected leaf";
    EXPECT_FALSE(header.icon.isNone()) << "drawn, whether or not the page asked for the icon table";
    EXPECT_EQ(header.labelRole, QStringLiteral("primary"));
    // The dash takes the place of the space before the label: nothing moves.
    EXPECT_EQ(nodeView(QStringLiteral("A1"))->headerRect(), before);
    EXPECT_EQ(nodeView(QStringLiteral("A2"))->mapTo(m_window.get(), QPoint()).y(), belowBefore);

    tapHeader(plain);
    EXPECT_FALSE(find<TreeNodeModel>(page.get(), QStringLiteral("B"))->selected()) << "takes no taps";

    tapHeader(nodeView(QStringLiteral("A")));
    EXPECT_FALSE(find<TreeNodeModel>(page.get(), QStringLiteral("A"))->expanded());
    EXPECT_FALSE(nodeView(QStringLiteral("A1"))) << "a closed branch hides its children";
    // The single event is still the toast from A1: neither the tap on B nor the one on A added
    // another.
    EXPECT_EQ(events.size(), 1) << "a branch runs no onclick";
    tapHeader(nodeView(QStringLiteral("A")));
    EXPECT_TRUE(nodeView(QStringLiteral("A1")));
}

// With a data attribute the first NODE is left out of rootNodes() and gets no visible view, so
// "shown" is the only root. Its TEXT child is drawn where a label would be.
TEST_F(TreeViewTest, ATreeWithDataHidesItsFirstRootAndContentTakesTheLabelsPlace) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><TREEVIEW id="t" data="nothing">
        <NODE id="hidden" label="Hidden"/><NODE id="shown"><TEXT value="Custom header"/></NODE></TREEVIEW></VYN>)X"));
    auto* tree = find<TreeModel>(page.get(), QStringLiteral("t"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(ids(tree->rootNodes()), (QStringList{"shown"}));
    showModel(tree->shared_from_this(), QSize(300, 300));
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_FALSE(nodeView(QStringLiteral("hidden")));
    ASSERT_TRUE(nodeView(QStringLiteral("shown")));
    // The text must match and also be present in the window; a view that merely exists does not
    // count.
    bool shows = false;
    for (TextView* text : findViews<TextView>(m_window.get()))
        shows = shows || (text->visibleText() == QStringLiteral("Custom header") &&
                          WidgetView::isPresentTo(*text, m_window.get()));
    EXPECT_TRUE(shows);
    // Disposing twice, with the views still in the window, has to pass without a crash.
    tree->dispose();
    tree->dispose();
}

TEST_F(TreeViewTest, ContentChildrenOfANodeFormItsHeaderRow) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><TREEVIEW id="t">
        <NODE id="n"><TEXT value="First"/><TEXT value="Second"/></NODE><NODE id="after" label="After"/></TREEVIEW></VYN>)X"));
    auto* tree = find<TreeModel>(page.get(), QStringLiteral("t"));
    ASSERT_TRUE(tree);
    showModel(tree->shared_from_this(), QSize(300, 300));
    for (int i = 0; i < 4; ++i)
        frame();
    // Keyed by the visible text, with rectangles in window coordinates so that texts from
    // different parents can be compared.
    std::map<QString, QRect> texts;
    for (TextView* text : findViews<TextView>(m_window.get()))
        texts[text->visibleText()] = QRect(text->mapTo(m_window.get(), QPoint()), text->size());
    ASSERT_TRUE(texts.count(QStringLiteral("First")) && texts.count(QStringLiteral("Second")));
    EXPECT_EQ(texts[QStringLiteral("Second")].top(), texts[QStringLiteral("First")].top()) << "one row";
    // QRect::right() is left + width - 1, so the + 1 means the texts touch without a gap: a first
    // text at 10 with width 30 has right 39, and the second starts at 40.
    EXPECT_EQ(texts[QStringLiteral("Second")].left(), texts[QStringLiteral("First")].right() + 1);
    ASSERT_TRUE(nodeView(QStringLiteral("n"))->headerRect());
    // The header is as tall as its row of texts, give or take a pixel for rounding, and not the
    // sum of both texts.
    EXPECT_NEAR(nodeView(QStringLiteral("n"))->headerRect()->height(),
                texts[QStringLiteral("First")].height(), 1);
}

} // namespace
} // namespace vyn::test
