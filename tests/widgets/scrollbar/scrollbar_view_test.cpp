// The table's scroll bar beside a scrolled area: its thumb's size and place, the conversions between the
// track and the scroll offset, dragging along either axis, and the vertical bar's pacing of long jumps.

#include "support/fake_clock.h"
#include "support/view_host.h"

#include "layout/render_leaf.h"
#include "layout/render_viewport.h"
#include "views/render_view_host.h"
#include "views/scroll_view.h"
#include "views/view_theme.h"
#include "widgets/scrollbar/scrollbar_view.h"

#include <gtest/gtest.h>

#include <QTest>

namespace vyn::test {
namespace {

/// A scrolled area 400 high over content 1600 high, with a vertical bar beside it on the same
/// controller, shown side by side in one window.
class ScrollbarTest : public ::testing::Test, protected ViewHost {
protected:
    void SetUp() override {
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(200, 400);
        m_row = new Row(this);
        m_window->setRootView(m_row);
        frame();
        frame();
    }
    void TearDown() override { m_window.reset(); }

    /// A root that lays the area and the bar out next to each other.
    class Row final : public WidgetView {
    public:
        explicit Row(ScrollbarTest* test)
            : WidgetView(nullptr) {
            ScrollView::Options options;
            options.controller = &test->controller;
            options.behavior = ProperScrollBehavior().withScrollbars(false);
            area = new ScrollView(
                options,
                [](ScrollView&, const BoxConstraints&) {
                    return std::make_unique<RenderLeaf>(Size{100, 1600});
                },
                this);
            bar = new ScrollbarView(Direction::vertical, &test->controller, 400, 1600, 20.0, this);
        }
        ScrollView* area;
        ScrollbarView* bar;

    protected:
        std::unique_ptr<RenderBox> build(const BoxConstraints&) override {
            auto layers = std::make_unique<RenderLayers>(true);
            layers->addLayer(area->mount(), [](const Size&) { return Rect{0, 0, 100, 400}; });
            layers->addLayer(
                bar->mount(),
                [](const Size&) {
                    return Rect{150, 0, 50, 400};
                },
                true);
            return layers;
        }
    };

    ScrollbarView& bar() { return *m_row->bar; }

    FakeClock clock;
    ScrollController controller;
    Row* m_row = nullptr;
};

TEST_F(ScrollbarTest, TheThumbShowsTheVisibleShareAndConvertsBetweenTrackAndOffset) {
    EXPECT_EQ(bar().thumbLength(), 100);
    EXPECT_EQ(bar().toGlobal(150), 600);
    EXPECT_EQ(bar().toGlobal(300), 1200) << "the track's end is content − viewport";
    EXPECT_EQ(bar().toLocal(600), 150);
    EXPECT_EQ(bar().toGlobal(-5), 0);
    EXPECT_EQ(bar().toLocal(0), 0);
    EXPECT_EQ(bar().thickness(), 12) << "desktop systems";
    const auto thumb = bar().thumbRect();
    ASSERT_TRUE(thumb);
    EXPECT_EQ(*thumb, QRectF(0, 0, 12, 100));
    const QImage image = shot();
    const QPoint thumbPixel = bar().mapTo(m_window.get(), QPoint(6, 50));
    const QPoint trackPixel = bar().mapTo(m_window.get(), QPoint(6, 300));
    EXPECT_EQ(image.pixelColor(thumbPixel), ViewTheme::color(QStringLiteral("inverseprimary")));
    EXPECT_NE(image.pixelColor(trackPixel), image.pixelColor(thumbPixel));
}

TEST_F(ScrollbarTest, NothingIsDrawnWhenTheContentFits) {
    bar().reconfigure(&controller, 400, 400);
    frame();
    EXPECT_FALSE(bar().showsThumb());
    EXPECT_FALSE(bar().thumbRect());
    bar().reconfigure(&controller, 400, 0);
    frame();
    EXPECT_FALSE(bar().showsThumb());
}

TEST_F(ScrollbarTest, TheThumbFollowsTheScrollOffset) {
    controller.jumpTo(600);
    frame();
    EXPECT_EQ(bar().thumbOffset(), 150);
    EXPECT_EQ(bar().thumbRect()->top(), 150);
}

TEST_F(ScrollbarTest, AVerticalDragJumpsAtOnceUnlessItWouldSkipMoreThanTenRows) {
    clock.advance(10);
    // 10 px of track are 40 px of content: two rows of 20.
    bar().onDragUpdate(10);
    EXPECT_EQ(controller.offset(), 40);
    EXPECT_FALSE(bar().scrollPending());
    // 60 px more are 240 px: twelve rows, so the jump waits 100 ms.
    clock.advance(10);
    bar().onDragUpdate(60);
    EXPECT_EQ(bar().thumbOffset(), 70);
    EXPECT_EQ(controller.offset(), 40);
    EXPECT_TRUE(bar().scrollPending());
    clock.advance(100);
    EXPECT_EQ(controller.offset(), 280);

    // Released while a jump waits: it jumps at once and the waiting one never runs.
    clock.advance(10);
    bar().onDragUpdate(100);
    EXPECT_TRUE(bar().scrollPending());
    bar().onDragEnd();
    EXPECT_FALSE(bar().scrollPending());
    EXPECT_EQ(controller.offset(), 680);
}

TEST_F(ScrollbarTest, UpdatesWithoutTimeOrMovementChangeNothingAndTheThumbStaysOnTheTrack) {
    bar().onDragUpdate(50);
    EXPECT_EQ(bar().thumbOffset(), 50) << "the thumb follows at once";
    EXPECT_EQ(controller.offset(), 0) << "no time has passed since the bar was made: the content waits";
    clock.advance(5);
    bar().onDragUpdate(0);
    EXPECT_EQ(bar().thumbOffset(), 50);
    EXPECT_EQ(controller.offset(), 0);
    bar().onDragUpdate(-50);
    EXPECT_EQ(bar().thumbOffset(), 0);
    clock.advance(5);
    bar().onDragUpdate(5000);
    EXPECT_EQ(bar().thumbOffset(), 300);
    bar().onDragEnd();
    EXPECT_EQ(controller.offset(), 1200);
    clock.advance(5);
    bar().onDragUpdate(-5000);
    EXPECT_EQ(bar().thumbOffset(), 0);
}

TEST_F(ScrollbarTest, DraggingTheThumbWithTheMouseScrolls) {
    const QPoint thumb = bar().mapTo(m_window.get(), QPoint(6, 50));
    press(thumb);
    clock.advance(5);
    moveTo(thumb + QPoint(0, 20));
    // A second move within the same millisecond: the thumb stays under the pointer.
    moveTo(thumb + QPoint(0, 25));
    EXPECT_EQ(bar().thumbOffset(), 25);
    release(thumb + QPoint(0, 25));
    frame();
    EXPECT_EQ(bar().thumbOffset(), 25);
    EXPECT_EQ(controller.offset(), 100);
    // A press on the track beside the thumb drags nothing.
    press(bar().mapTo(m_window.get(), QPoint(6, 300)));
    clock.advance(5);
    moveTo(bar().mapTo(m_window.get(), QPoint(6, 350)));
    release(bar().mapTo(m_window.get(), QPoint(6, 350)));
    EXPECT_EQ(controller.offset(), 100);
}

TEST_F(ScrollbarTest, AHorizontalThumbJumpsAtOnceAndItsReleaseMovesNothing) {
    ScrollController horizontal;
    ScrollbarView across(Direction::horizontal, &horizontal, 400, 800);
    EXPECT_EQ(across.thumbLength(), 200);
    across.onDragUpdate(50);
    EXPECT_EQ(across.thumbOffset(), 50);
    EXPECT_EQ(horizontal.offset(), 100) << "no area attached: the controller keeps the offset";
    across.onDragEnd();
    EXPECT_EQ(horizontal.offset(), 100);
}

} // namespace
} // namespace vyn::test
