// The virtualised item engine: views only for the items in or near the window, handed on to the items
// that come in while scrolling, widgets moved without a build while the built items cover the window.

#include "view_fixture.h"

#include "views/item_list_view.h"

namespace vyn::test {
namespace {

/// An item view that remembers which item it shows.
class ProbeItemView final : public WidgetView {
public:
    explicit ProbeItemView(QWidget* parent)
        : WidgetView(nullptr, parent) {}
    int index = -1;
    int fits = 0;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override { return emptyBox(); }
};

class ItemListViewTest : public ViewTest {
protected:
    ItemListView* showList(int count, double extent, QSize size = QSize(200, 400)) {
        m_count = count;
        ItemListView::Options options;
        options.itemExtent = extent;
        options.behavior = ProperScrollBehavior().withDragDevices(ProperScrollBehavior::touchAndMouse());
        ItemListView::Delegate delegate;
        delegate.count = [this] { return m_count; };
        delegate.viewFor = [this](int index, WidgetView* recycled, QWidget* parent) -> WidgetView* {
            auto* view = recycled ? static_cast<ProbeItemView*>(recycled) : new ProbeItemView(parent);
            view->index = index;
            ++view->fits;
            return view;
        };
        delegate.onShown = [this](const ItemRange& range) { m_reported = range; };
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(size);
        auto* list = new ItemListView(options, delegate);
        m_window->setRootView(list);
        frame();
        return list;
    }

    /// The item views the window shows, by the item they show.
    std::map<int, QRect> shownItems(ItemListView* list) const {
        std::map<int, QRect> out;
        for (ProbeItemView* view : findViews<ProbeItemView>(list))
            if (view->isVisibleTo(list))
                out[view->index] = view->geometry();
        return out;
    }

    int m_count = 0;
    ItemRange m_reported;
};

TEST_F(ItemListViewTest, BuildsViewsOnlyForTheWindowAndItsCache) {
    ItemListView* list = showList(100000, 40);
    // 400 of window, 200 of cache below it: 15 items.
    EXPECT_EQ(list->shown(), (ItemRange{0, 15}));
    EXPECT_EQ(m_reported, (ItemRange{0, 15}));
    EXPECT_EQ(list->viewCount(), 15u);
    const auto shown = shownItems(list);
    ASSERT_EQ(shown.size(), 15u);
    EXPECT_EQ(shown.at(0), QRect(0, 0, 200, 40));
    EXPECT_EQ(shown.at(9), QRect(0, 360, 200, 40));
    EXPECT_EQ(list->metrics().maxScrollExtent, 100000 * 40.0 - 400);
}

TEST_F(ItemListViewTest, ScrollingFarHandsTheSameViewsToTheItemsThatComeIn) {
    ItemListView* list = showList(100000, 40);
    const int made = list->madeCount();
    for (int step = 1; step <= 30; ++step) {
        list->controller().jumpTo(step * 400.0);
        frame();
    }
    list->controller().jumpTo(40 * 60000.0);
    frame();
    EXPECT_EQ(list->shown(), (ItemRange{59995, 60015}));
    EXPECT_LE(list->viewCount(), 25u) << "the views follow the window, not the items passed";
    EXPECT_LE(list->madeCount(), made + 5);
    const auto shown = shownItems(list);
    ASSERT_TRUE(shown.count(60000));
    EXPECT_EQ(shown.at(60000), QRect(0, 0, 200, 40));
    EXPECT_EQ(shown.at(60003), QRect(0, 120, 200, 40));
    EXPECT_FALSE(shown.count(0)) << "a pooled view is hidden";
}

TEST_F(ItemListViewTest, AStepWithinTheBuiltItemsMovesWidgetsWithoutABuild) {
    ItemListView* list = showList(1000, 40);
    const int builds = list->buildCount();
    list->controller().jumpTo(100);
    EXPECT_EQ(list->buildCount(), builds);
    EXPECT_EQ(shownItems(list).at(3), QRect(0, 20, 200, 40)) << "moved at once";
    frame();
    EXPECT_EQ(list->buildCount(), builds) << "the cache covered the window";
    list->controller().jumpTo(1000);
    frame();
    EXPECT_GT(list->buildCount(), builds);
    EXPECT_EQ(shownItems(list).at(25), QRect(0, 0, 200, 40));
}

TEST_F(ItemListViewTest, TheWheelAndAMouseDragScrollAndTheEndsHold) {
    ItemListView* list = showList(20, 40);
    wheel(QPoint(100, 100), QPoint(0, -120));
    EXPECT_EQ(list->metrics().pixels, 60);
    dragFromTo(QPoint(100, 300), QPoint(100, 100));
    frame();
    EXPECT_NEAR(list->metrics().pixels, 260, 20);
    list->controller().jumpTo(5000);
    EXPECT_EQ(list->metrics().pixels, 400) << "kept within the content";
    wheel(QPoint(100, 100), QPoint(0, 120 * 100));
    EXPECT_EQ(list->metrics().pixels, 0);
}

TEST_F(ItemListViewTest, AReloadFitsTheViewsAgainAndFewerItemsLeaveFewerShown) {
    ItemListView* list = showList(100, 40);
    list->controller().jumpTo(2000);
    frame();
    m_count = 3;
    list->reload();
    frame();
    EXPECT_EQ(list->metrics().pixels, 0) << "the offset is kept within the shorter content";
    EXPECT_EQ(list->shown(), (ItemRange{0, 3}));
    const auto shown = shownItems(list);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.at(2), QRect(0, 80, 200, 40));
}

} // namespace
} // namespace vyn::test
