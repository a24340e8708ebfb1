// The virtualised item engine: views only for the items in or near the window, handed on to the items
// that come in while scrolling, widgets moved without a build while the built items cover the window;
// items of their own length, measured as they come in; the scroll bar beside the items.

#include "view_fixture.h"

#include "views/item_list_view.h"

#include <QScrollBar>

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

/// An item view as long as its item says.
class SizedItemView final : public WidgetView {
public:
    SizedItemView(std::function<double(int)> length, QWidget* parent)
        : WidgetView(nullptr, parent)
        , m_length(std::move(length)) {}
    int index = -1;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override {
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tightFor(std::nullopt, m_length(index)),
                                                      emptyBox());
    }

private:
    std::function<double(int)> m_length;
};

class ItemListViewTest : public ViewTest {
protected:
    /// A list of `count` items that measure `length` of their index.
    ItemListView* showMeasured(int count, std::function<double(int)> length, QSize size = QSize(200, 400)) {
        m_count = count;
        ItemListView::Options options;
        options.measured = true;
        options.itemExtent = 50;
        ItemListView::Delegate delegate;
        delegate.count = [this] { return m_count; };
        delegate.viewFor = [length](int index, WidgetView* recycled, QWidget* parent) -> WidgetView* {
            auto* view = recycled ? static_cast<SizedItemView*>(recycled) : new SizedItemView(length, parent);
            view->index = index;
            view->markNeedsBuild();
            return view;
        };
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(size);
        auto* list = new ItemListView(options, delegate);
        m_window->setRootView(list);
        frame();
        return list;
    }

    /// The sized item views shown, by item, in the window's coordinates.
    std::map<int, QRect> shownSized(ItemListView* list) const {
        std::map<int, QRect> out;
        for (SizedItemView* view : findViews<SizedItemView>(list))
            if (WidgetView::isPresentTo(*view, list))
                out[view->index] = QRect(view->mapTo(list, QPoint()), view->size());
        return out;
    }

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
            if (WidgetView::isPresentTo(*view, list))
                out[view->index] = view->geometry();
        return out;
    }

    /// How wide the items of a window `width` wide are while they overflow: the bar stands beside them.
    static int besideBar(int width) { return width - int(ScrollbarHostView::thickness()); }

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
    EXPECT_EQ(shown.at(0), QRect(0, 0, besideBar(200), 40));
    EXPECT_EQ(shown.at(9), QRect(0, 360, besideBar(200), 40));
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
    EXPECT_EQ(shown.at(60000), QRect(0, 0, besideBar(200), 40));
    EXPECT_EQ(shown.at(60003), QRect(0, 120, besideBar(200), 40));
    EXPECT_FALSE(shown.count(0)) << "a pooled view is hidden";
}

TEST_F(ItemListViewTest, AStepWithinTheBuiltItemsMovesWidgetsWithoutABuild) {
    ItemListView* list = showList(1000, 40);
    const int builds = list->buildCount();
    list->controller().jumpTo(100);
    EXPECT_EQ(list->buildCount(), builds);
    EXPECT_EQ(shownItems(list).at(3), QRect(0, 20, besideBar(200), 40)) << "moved at once";
    frame();
    EXPECT_EQ(list->buildCount(), builds) << "the cache covered the window";
    list->controller().jumpTo(1000);
    frame();
    EXPECT_GT(list->buildCount(), builds);
    EXPECT_EQ(shownItems(list).at(25), QRect(0, 0, besideBar(200), 40));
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

TEST_F(ItemListViewTest, ItemsOfTheirOwnLengthLieEndToEnd) {
    const auto length = [](int index) { return 30.0 + (index % 3) * 40; };
    ItemListView* list = showMeasured(1000, length);
    const auto shown = shownSized(list);
    ASSERT_GE(shown.size(), 6u);
    int top = 0;
    for (int index = 0; index < 6; ++index) {
        ASSERT_TRUE(shown.count(index)) << index;
        EXPECT_EQ(shown.at(index), QRect(0, top, besideBar(200), int(length(index)))) << index;
        top += int(length(index));
    }
    // The items never shown count as the mean of those measured, 70.
    EXPECT_NEAR(list->metrics().maxScrollExtent, 1000 * 70.0 - 400, 1);
    EXPECT_LE(list->viewCount(), 15u) << "still only the window and its cache";
}

TEST_F(ItemListViewTest, AJumpDeepMeasuresWhereItLandsAndTheItemsStayPutWhileScrolling) {
    // Far shorter than the estimate: the window needs far more items than guessed.
    const auto length = [](int index) { return index < 50000 ? 100.0 : 12.0 + (index % 2) * 8; };
    ItemListView* list = showMeasured(100000, length);
    list->controller().jumpTo(list->metrics().maxScrollExtent / 2);
    frame();
    frame();
    auto shown = shownSized(list);
    ASSERT_FALSE(shown.empty());
    // The window is full, end to end, with no gap.
    int covered = 0;
    std::optional<int> previousBottom;
    for (const auto& [index, rect] : shown) {
        if (rect.bottom() < 0 || rect.top() >= 400)
            continue;
        if (previousBottom)
            EXPECT_EQ(rect.top(), *previousBottom + 1) << index;
        previousBottom = rect.bottom();
        covered += std::min(rect.bottom(), 399) - std::max(rect.top(), 0) + 1;
    }
    EXPECT_EQ(covered, 400);
    EXPECT_LE(list->viewCount(), 80u);
    // What lies at the top stays where it is while the list moves by a few pixels.
    const auto topItem = *std::find_if(
        shown.begin(), shown.end(), [](const auto& entry) { return entry.second.contains(QPoint(10, 0)); });
    list->controller().jumpTo(list->controller().offset() + 5);
    frame();
    shown = shownSized(list);
    ASSERT_TRUE(shown.count(topItem.first));
    EXPECT_EQ(shown.at(topItem.first).top(), topItem.second.top() - 5);
}

TEST_F(ItemListViewTest, TheScrollBarShowsTheLengthAndItsThumbMovesTheList) {
    ItemListView* list = showList(1000, 40);
    ScrollbarHostView* host = list->scrollbar();
    ASSERT_TRUE(host) << "a scroll bar on the desktop";
    ASSERT_TRUE(host->bar()->isVisibleTo(m_window.get()));
    EXPECT_EQ(host->geometry().right(), 199) << "along the far edge";
    EXPECT_EQ(shownItems(list).at(0).right(), host->geometry().left() - 1) << "the items end beside the bar";
    EXPECT_EQ(host->bar()->maximum(), 1000 * 40 - 400);
    host->bar()->setValue(4000);
    frame();
    EXPECT_EQ(list->controller().offset(), 4000);
    EXPECT_EQ(shownItems(list).at(100).top(), 0);
    list->controller().jumpTo(800);
    frame();
    EXPECT_EQ(host->bar()->value(), 800) << "the bar follows the list";

    // Where the platform shows none, there is none.
    ItemListView::Options options = list->options();
    options.behavior = options.behavior.withPlatform(QStringLiteral("android"));
    list->setOptions(options);
    frame();
    EXPECT_FALSE(list->scrollbar());
    EXPECT_EQ(shownItems(list).at(20).width(), 200) << "the items take the whole width again";
}

} // namespace
} // namespace vyn::test
