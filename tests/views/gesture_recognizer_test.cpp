// Telling taps, double taps, long presses, secondary taps and drags apart, on a fake clock or from
// the times the events carry.

#include "support/case_names.h"
#include "support/fake_clock.h"

#include "views/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// Feeds presses, moves and releases to a GestureRecognizer and compares the text its handlers log
// with the expected list, so order and number of reports count as much as their kind. The first
// fixture sends events without times: make() has to install the handlers first, and the waits for
// a double tap or long press pass only when the test advances the fake clock. The second runs a
// table of steps, each pointer event with its own milliseconds, and also checks where a drag
// starts and how fast it ends.
class GestureRecognizerTest : public ::testing::Test {
protected:
    /// A recogniser with every handler; `doubleTap` and the drag axes as asked.
    void make(bool doubleTap, bool horizontal, bool vertical) {
        GestureRecognizer::Handlers h;
        h.onTap = [this] { seen << QStringLiteral("tap"); };
        // Left unset unless asked for, because the mere presence of this handler makes a single
        // tap wait.
        if (doubleTap)
            h.onDoubleTap = [this] { seen << QStringLiteral("double"); };
        h.onLongPress = [this] { seen << QStringLiteral("long"); };
        h.onSecondaryTap = [this] { seen << QStringLiteral("secondary"); };
        // The drag handlers are set in every case; only these two flags vary. A test without drags
        // therefore switches the axes off and would still log a drag that started wrongly.
        h.horizontalDrag = horizontal;
        h.verticalDrag = vertical;
        h.onDragStart = [this](const GestureDrag& d) {
            seen << (d.axis == DragAxis::horizontal ? QStringLiteral("start h") : QStringLiteral("start v"));
        };
        h.onDragUpdate = [this](const GestureDrag& d) {
            seen << QStringLiteral("move %1").arg(d.primaryDelta);
        };
        h.onDragEnd = [this](const GestureDrag&) { seen << QStringLiteral("end"); };
        recognizer.setHandlers(std::move(h));
    }
    // The clock stands still between press and release, so a click can't turn into a long press.
    void click(QPointF at = {10, 10}, bool primary = true) {
        recognizer.press(at, primary);
        recognizer.release(at);
    }

    // Declared before the recogniser, so the clock is in place when the recogniser is constructed
    // and is destroyed after it.
    FakeClock clock;
    GestureRecognizer recognizer;
    QStringList seen;
};

TEST_F(GestureRecognizerTest, ATapIsReportedOnReleaseWithoutADoubleTapHandler) {
    make(false, false, false);
    click();
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});
    // The log still holds the first tap, hence the check of the last entry only.
    click({10, 10}, false);
    EXPECT_EQ(seen.last(), QStringLiteral("secondary"));
}

TEST_F(GestureRecognizerTest, WithADoubleTapHandlerATapWaitsForTheInterval) {
    make(true, false, false);
    click();
    EXPECT_TRUE(seen.isEmpty());
    // Pins the boundary: one millisecond short of the interval reports nothing, the full interval
    // reports the tap.
    clock.advance(GestureRecognizer::kDoubleTapMs - 1);
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});

    seen.clear();
    click();
    clock.advance(100);
    // 20 across and 10 down, about 22 pixels from the first click, still counts as the same place.
    // The double tap is logged without the clock moving again.
    click({30, 20});
    EXPECT_EQ(seen, QStringList{QStringLiteral("double")});
    clock.advance(1000);
    EXPECT_EQ(seen, QStringList{QStringLiteral("double")}) << "no tap after a double tap";

    // A second press far away is a new tap: the first one is reported at once.
    seen.clear();
    click();
    click({300, 300});
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});
    // The second click starts a wait of its own, so its tap joins the log only now.
    clock.advance(GestureRecognizer::kDoubleTapMs);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("tap"), QStringLiteral("tap")}));
}

TEST_F(GestureRecognizerTest, HoldingStillIsALongPressAndItsReleaseIsNoTap) {
    make(true, true, true);
    recognizer.press({10, 10}, true);
    clock.advance(GestureRecognizer::kLongPressMs);
    EXPECT_EQ(seen, QStringList{QStringLiteral("long")});
    recognizer.release({10, 10});
    // With a double tap handler set, a release wrongly taken for a tap would show up only after
    // the interval, so time has to pass before the second check.
    clock.advance(1000);
    EXPECT_EQ(seen, QStringList{QStringLiteral("long")});
}

TEST_F(GestureRecognizerTest, MovingPastTheSlopStartsADragAlongTheAxisMovedFurthest) {
    make(true, true, true);
    recognizer.press({10, 10}, true);
    recognizer.move({10.5, 10.5});
    EXPECT_TRUE(seen.isEmpty()) << "within the slop";
    // 4 across against 2 down makes the drag horizontal. The first update carries the whole 4 from
    // the press point, not just the part past the slop; the next carries 14 to 20, which is 6.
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
    // 10 pixels still make a tap here, while 4 were enough to start a drag above: a tap tolerates
    // more movement than a drag needs.
    recognizer.move({10, 20});
    recognizer.release({10, 20});
    EXPECT_EQ(seen, QStringList{QStringLiteral("tap")});
}

TEST_F(GestureRecognizerTest, AVerticalOnlyRecogniserIgnoresSidewaysMoves) {
    make(false, false, true);
    recognizer.press({10, 10}, true);
    recognizer.move({15, 10});
    EXPECT_TRUE(seen.isEmpty());
    // The press point is 5 away sideways and 4 vertically, yet the vertical drag starts: the axis
    // not asked for neither competes nor spoils the gesture.
    recognizer.move({15, 14});
    EXPECT_EQ(seen.first(), QStringLiteral("start v"));
    EXPECT_EQ(seen.last(), QStringLiteral("move 4"));
}

/// Records what a recogniser fed with explicit times reports, one line each.
struct TimedRecorder {
    // The handlers capture this recorder's address, so it must stay where it is and outlive the
    // recogniser that receives them.
    explicit TimedRecorder(GestureRecognizer::Handlers& h) {
        h.onDown = [this](const QPointF& p) { lines << QStringLiteral("down %1,%2").arg(p.x()).arg(p.y()); };
        h.onTap = [this] { lines << QStringLiteral("tap"); };
        h.onDoubleTap = [this] { lines << QStringLiteral("double"); };
        h.onDragStart = [this](const GestureDrag& d) {
            lines
                << QStringLiteral("start %1 %2,%3").arg(axis(d.axis)).arg(d.position.x()).arg(d.position.y());
        };
        h.onDragUpdate = [this](const GestureDrag& d) {
            lines << QStringLiteral("update %1").arg(d.primaryDelta);
        };
        h.onDragEnd = [this](const GestureDrag& d) {
            lines << QStringLiteral("end %1").arg(d.primaryVelocity);
        };
    }
    static QString axis(DragAxis axis) {
        return axis == DragAxis::horizontal ? QStringLiteral("h")
               : axis == DragAxis::vertical ? QStringLiteral("v")
                                            : QStringLiteral("free");
    }
    QStringList lines;
};

struct Step {
    char kind; // 'p'ress, 'm'ove, 'r'elease, 'w'ait on the installed clock
    double x;
    double y;
    // The time the event carries for a press, move or release; for a wait, how far to advance the
    // clock, with x and y unused.
    qint64 ms;
};

// Cases fill this by position, so {true, false} is horizontal only and {} asks for no drag at all.
struct DragAxes {
    bool horizontal = false;
    bool vertical = false;
    bool free = false;
    double slop = GestureRecognizer::kSurfaceDragSlop;
};

struct TimedCase {
    // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
    const char* name;
    DragAxes axes;
    std::vector<Step> steps;
    QStringList expected;
};

class TimedGestureTest : public ::testing::TestWithParam<TimedCase> {
protected:
    FakeClock clock;
};

TEST_P(TimedGestureTest, ReportsWhatThePointerDid) {
    GestureRecognizer::Handlers handlers;
    TimedRecorder recorder(handlers);
    handlers.horizontalDrag = GetParam().axes.horizontal;
    handlers.verticalDrag = GetParam().axes.vertical;
    handlers.freeDrag = GetParam().axes.free;
    handlers.dragSlop = GetParam().axes.slop;
    // Moves the handlers away, so the axes and slop have to be filled in before this.
    GestureRecognizer recognizer(std::move(handlers));
    for (const Step& step : GetParam().steps) {
        const QPointF at(step.x, step.y);
        if (step.kind == 'p')
            recognizer.press(at, true, step.ms);
        else if (step.kind == 'm')
            recognizer.move(at, step.ms);
        else if (step.kind == 'r')
            recognizer.release(at, step.ms);
        else
            clock.advance(step.ms);
    }
    EXPECT_EQ(recorder.lines, GetParam().expected);
}

// Speeds are pixels per second along the drag: 80 to 110 in 30 ms gives 1000. In the last-tenth
// case the 100 pixels covered by 50 ms drop out, and 30 pixels between 200 and 250 ms give 600. A
// release at a new point reports a final update before the end. A free drag reports its horizontal
// part, -5 in 10 ms being -500. For taps 350 ms apart, the clock hasn't moved, so the second
// press's own time brings out the first tap, before the second "down".
INSTANTIATE_TEST_SUITE_P(
    Sequences, TimedGestureTest,
    ::testing::Values(
        TimedCase{"SmallMoveIsATap",
                  {true, true},
                  {{'p', 10, 10, 0}, {'m', 11, 11, 5}, {'r', 11, 11, 10}, {'w', 0, 0, 300}},
                  {"down 10,10", "tap"}},
        TimedCase{
            "TwoQuickTapsAreADoubleTap",
            {},
            {{'p', 10, 10, 0}, {'r', 10, 10, 50}, {'p', 12, 10, 150}, {'r', 12, 10, 200}, {'w', 0, 0, 1000}},
            {"down 10,10", "down 12,10", "double"}},
        TimedCase{
            "TapsTooFarApartInTimeAreTwoTaps",
            {},
            {{'p', 10, 10, 0}, {'r', 10, 10, 50}, {'p', 10, 10, 400}, {'r', 10, 10, 450}, {'w', 0, 0, 300}},
            {"down 10,10", "tap", "down 10,10", "tap"}},
        TimedCase{"HorizontalDragWithItsSpeed",
                  {true, true},
                  {{'p', 80, 100, 0}, {'m', 90, 101, 10}, {'m', 100, 102, 20}, {'r', 110, 102, 30}},
                  {"down 80,100", "start h 80,100", "update 10", "update 10", "update 10", "end 1000"}},
        TimedCase{"VerticalWinsWhenItMovesFurther",
                  {true, true},
                  {{'p', 50, 50, 0}, {'m', 53, 60, 10}, {'r', 53, 70, 20}},
                  {"down 50,50", "start v 50,50", "update 10", "update 10", "end 1000"}},
        TimedCase{"AnAxisNotAskedForIsNoDragAndNoTap",
                  {true, false},
                  {{'p', 50, 50, 0}, {'m', 50, 80, 10}, {'r', 50, 90, 20}},
                  {"down 50,50"}},
        TimedCase{"RestingBeforeTheReleaseEndsWithoutSpeed",
                  {true, false},
                  {{'p', 0, 0, 0}, {'m', 50, 0, 10}, {'r', 50, 0, 100}},
                  {"down 0,0", "start h 0,0", "update 50", "end 0"}},
        TimedCase{
            "OnlyTheLastTenthOfASecondCounts",
            {true, false},
            {{'p', 0, 0, 0}, {'m', 100, 0, 50}, {'m', 100, 0, 200}, {'m', 130, 0, 250}, {'r', 130, 0, 260}},
            {"down 0,0", "start h 0,0", "update 100", "update 30", "end 600"}},
        TimedCase{"FreeDragMovesBothWays",
                  {false, false, true},
                  {{'p', 0, 0, 0}, {'m', -5, 7, 10}, {'r', -5, 7, 20}},
                  {"down 0,0", "start free 0,0", "update -5", "end -500"}},
        TimedCase{"WithoutSlopTheFirstMoveDrags",
                  {false, true, false, 0},
                  {{'p', 0, 0, 0}, {'m', 0, 0.5, 10}, {'r', 0, 0.5, 100}},
                  {"down 0,0", "start v 0,0", "update 0.5", "end 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn::test
