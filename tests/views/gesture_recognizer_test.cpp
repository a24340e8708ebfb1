// Telling taps, double taps, long presses, secondary taps and drags apart, on a fake clock.

#include "support/fake_clock.h"

#include "views/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vyn::test {
namespace {

class GestureRecognizerTest : public ::testing::Test {
protected:
    /// A recogniser with every handler; `doubleTap` and the drag axes as asked.
    void make(bool doubleTap, bool horizontal, bool vertical) {
        GestureRecognizer::Handlers h;
        h.onTap = [this] { seen << QStringLiteral("tap"); };
        if (doubleTap)
            h.onDoubleTap = [this] { seen << QStringLiteral("double"); };
        h.onLongPress = [this] { seen << QStringLiteral("long"); };
        h.onSecondaryTap = [this] { seen << QStringLiteral("secondary"); };
        h.horizontalDrag = horizontal;
        h.verticalDrag = vertical;
        h.onDragStart = [this](Axis axis, const GestureDrag&) {
            seen << (axis == Axis::horizontal ? QStringLiteral("start h") : QStringLiteral("start v"));
        };
        h.onDragUpdate = [this](Axis, const GestureDrag& d) {
            seen << QStringLiteral("move %1").arg(d.primaryDelta);
        };
        h.onDragEnd = [this](Axis, const GestureDrag&) { seen << QStringLiteral("end"); };
        recognizer.setHandlers(std::move(h));
    }
    void click(QPointF at = {10, 10}, bool primary = true) {
        recognizer.press(at, primary);
        recognizer.release(at);
    }

    FakeClock clock;
    GestureRecognizer recognizer;
    QStringList seen;
};

TEST_F(GestureRecognizerTest, ATapIsReportedOnReleaseWithoutADoubleTapHandler) {
    make(false, false, false);
    click();
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});
    click({10, 10}, false);
    EXPECT_EQ(seen.last(), QStringLiteral("secondary"));
}

TEST_F(GestureRecognizerTest, WithADoubleTapHandlerATapWaitsForTheInterval) {
    make(true, false, false);
    click();
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(GestureRecognizer::kDoubleTapMs - 1);
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});

    seen.clear();
    click();
    clock.advance(100);
    click({30, 20});
    EXPECT_EQ(seen, QStringList{QStringLiteral("double")});
    clock.advance(1000);
    EXPECT_EQ(seen, QStringList{QStringLiteral("double")}) << "no tap after a double tap";

    // A second press far away is a new tap: the first one is reported at once.
    seen.clear();
    click();
    click({300, 300});
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});
    clock.advance(GestureRecognizer::kDoubleTapMs);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("tap"), QStringLiteral("tap")}));
}

TEST_F(GestureRecognizerTest, HoldingStillIsALongPressAndItsReleaseIsNoTap) {
    make(true, true, true);
    recognizer.press({10, 10}, true);
    clock.advance(GestureRecognizer::kLongPressMs);
    EXPECT_EQ(seen, QStringList{QStringLiteral("long")});
    recognizer.release({10, 10});
    clock.advance(1000);
    EXPECT_EQ(seen, QStringList{QStringLiteral("long")});
}

TEST_F(GestureRecognizerTest, MovingPastTheSlopStartsADragAlongTheAxisMovedFurthest) {
    make(true, true, true);
    recognizer.press({10, 10}, true);
    recognizer.move({10.5, 10.5});
    EXPECT_TRUE(seen.isEmpty()) << "within the slop";
    recognizer.move({14, 12});
    recognizer.move({20, 12});
    recognizer.release({20, 12});
    clock.advance(1000);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("start h"), QStringLiteral("move 4"),
                                 QStringLiteral("move 6"), QStringLiteral("end")}));
}

TEST_F(GestureRecognizerTest, WithoutDragHandlersAMoveBeyondTheTapSlopIsNothing) {
    make(false, false, false);
    recognizer.press({10, 10}, true);
    recognizer.move({10, 40});
    recognizer.release({10, 40});
    clock.advance(1000);
    EXPECT_TRUE(seen.isEmpty());
    // Within the slop it is still a tap.
    recognizer.press({10, 10}, true);
    recognizer.move({10, 20});
    recognizer.release({10, 20});
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});
}

TEST_F(GestureRecognizerTest, AVerticalOnlyRecogniserIgnoresSidewaysMoves) {
    make(false, false, true);
    recognizer.press({10, 10}, true);
    recognizer.move({15, 10});
    EXPECT_TRUE(seen.isEmpty());
    recognizer.move({15, 14});
    EXPECT_EQ(seen.first(), QStringLiteral("start v"));
    EXPECT_EQ(seen.last(), QStringLiteral("move 4"));
}

} // namespace
} // namespace vyn::test
