// The gesture element on a real page: taps, double taps, long presses, right clicks and the four swipes
// run their event strings; disabled, it takes nothing.

#include "support/page_window.h"

#include "widgets/gesture/gesture_view.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// Shows one 200 by 200 gesture whose eight events each write their own name into `seen`, so a
// single variable tells which event ran last.
class GestureTest : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        QString events;
        // arg() replaces both %1 at once: for onclick the attribute becomes onclick="set('seen',
        // 'onclick')".
        for (const char* name : {"onclick", "ondoubletap", "onlongpress", "onrightclick", "onswipeleft",
                                 "onswiperight", "onswipeup", "onswipedown"})
            events += QStringLiteral(R"x( %1="set('seen', '%1')")x").arg(QString::fromLatin1(name));
        showPage(QStringLiteral(R"(<VYN><GESTURE id="g" %1 enabled="{on.value}"><BOX id="area" width="200"
            height="200" color="#00FF00"/></GESTURE><VARIABLE id="on" value="true"/></VYN>)")
                     .arg(events));
    }
    // A frame is run first, so that an event string already triggered has taken effect before the
    // variable is read.
    QString seen() {
        frame();
        return value(QStringLiteral("seen.value"));
    }
    void drag(QPoint from, QPoint to, QPoint via = {}) {
        press(from);
        // A null point means no stop on the way, so (0, 0) cannot be used as one.
        if (!via.isNull())
            moveTo(via);
        moveTo(to);
        release(to);
    }
};

TEST_F(GestureTest, ATapIsReportedOnceTheDoubleTapIntervalHasPassed) {
    EXPECT_EQ(viewOf(QStringLiteral("g"))->cursor().shape(), Qt::PointingHandCursor);
    click({100, 100});
    // Straight after the click nothing is reported, as a second tap might still follow.
    EXPECT_EQ(seen(), QString());
    clock.advance(300);
    EXPECT_EQ(seen(), QStringLiteral("onclick"));
}

TEST_F(GestureTest, TwoQuickTapsAreADoubleTap) {
    click({100, 100});
    clock.advance(100);
    click({100, 100});
    EXPECT_EQ(seen(), QStringLiteral("ondoubletap"));
    // The long wait would bring out a single tap still pending from either click; the double tap
    // must have used up both.
    clock.advance(1000);
    EXPECT_EQ(seen(), QStringLiteral("ondoubletap"));
}

TEST_F(GestureTest, HoldingIsALongPressAndTheRightButtonARightClick) {
    press({100, 100});
    clock.advance(500);
    // The long press is reported without the release adding a tap of its own.
    release({100, 100});
    EXPECT_EQ(seen(), QStringLiteral("onlongpress"));
    click({100, 100}, Qt::RightButton);
    EXPECT_EQ(seen(), QStringLiteral("onrightclick"));
}

// A drag from `from` to `to`, optionally by way of `via`, and the event it should end in.
struct GestureSwipeCase {
    QPoint from, to, via;
    const char* expected;
};

class SwipeTest : public GestureTest, public ::testing::WithParamInterface<GestureSwipeCase> {};

TEST_P(SwipeTest, ADragEndsAsTheSwipeOfItsAxisAndDirection) {
    drag(GetParam().from, GetParam().to, GetParam().via);
    EXPECT_EQ(seen(), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Directions, SwipeTest,
                         ::testing::Values(GestureSwipeCase{{150, 100}, {50, 100}, {}, "onswipeleft"},
                                           GestureSwipeCase{{50, 100}, {150, 100}, {}, "onswiperight"},
                                           GestureSwipeCase{{100, 150}, {100, 50}, {}, "onswipeup"},
                                           GestureSwipeCase{{100, 50}, {100, 150}, {}, "onswipedown"},
                                           // Five pixels left and back to the start: a swipe right.
                                           GestureSwipeCase{{100, 100}, {100, 100}, {95, 100}, "onswiperight"}),
                         ::vyn::test::CaseNames());

TEST_F(GestureTest, ADisabledGestureTakesNothing) {
    run(QStringLiteral("set('on', 'false')"));
    EXPECT_NE(viewOf(QStringLiteral("g"))->cursor().shape(), Qt::PointingHandCursor);
    click({100, 100});
    // Longer than the 300 that a tap is held back in the test above, so a tap that was merely
    // delayed would show up in `seen`.
    clock.advance(500);
    drag({150, 100}, {50, 100});
    EXPECT_EQ(seen(), QString());
    EXPECT_EQ(rectOf(QStringLiteral("area")).size(), QSize(200, 200)) << "its children are still drawn";
}

} // namespace
} // namespace vyn::test
