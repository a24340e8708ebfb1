// Taps, double taps and drags told apart from pointer positions and times.

#include "views/pointer_gestures.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

/// Records what the gestures report, one line each.
struct Recorder {
    // The callbacks capture `this`, so the recorder must stay alive and in place for as long as
    // the gestures are fed.
    explicit Recorder(PointerGestures& gestures) {
        gestures.onDown = [this](const QPointF& p) {
            lines << QStringLiteral("down %1,%2").arg(p.x()).arg(p.y());
        };
        gestures.onTap = [this](const QPointF&) { lines << QStringLiteral("tap"); };
        gestures.onDoubleTap = [this](const QPointF&) { lines << QStringLiteral("double"); };
        gestures.onDragStart = [this](const DragDetails& d) {
            lines
                << QStringLiteral("start %1 %2,%3").arg(axis(d.axis)).arg(d.position.x()).arg(d.position.y());
        };
        // Records the movement along the drag's main axis and leaves out the position, so a case
        // lists one number per update.
        gestures.onDragUpdate = [this](const DragDetails& d) {
            lines << QStringLiteral("update %1").arg(d.primaryDelta);
        };
        gestures.onDragEnd = [this](const DragDetails& d) {
            lines << QStringLiteral("end %1").arg(d.primaryVelocity);
        };
    }
    // Whatever is neither horizontal nor vertical reads as "free".
    static QString axis(DragAxis axis) {
        return axis == DragAxis::horizontal ? QStringLiteral("h")
               : axis == DragAxis::vertical ? QStringLiteral("v")
                                            : QStringLiteral("free");
    }
    QStringList lines;
};

// `ms` is a time on one clock that runs through the case, not a pause since the previous step.
struct Step {
    char kind; // 'p'ress, 'm'ove, 'r'elease
    double x;
    double y;
    qint64 ms;
};

struct GestureCase {
    const char* name;
    PointerGestures::Options options;
    std::vector<Step> steps;
    QStringList expected;
};

class PointerGesturesTest : public ::testing::TestWithParam<GestureCase> {};

// Each case gets gestures of its own, so a tap of one case cannot pair up with a tap of the next.
// Comparing the whole list makes an extra report fail as well as a missing one.
TEST_P(PointerGesturesTest, ReportsWhatThePointerDid) {
    PointerGestures gestures(GetParam().options);
    Recorder recorder(gestures);
    for (const Step& step : GetParam().steps) {
        const QPointF at(step.x, step.y);
        // 'p' and 'm' are tested for; any other letter is taken as a release.
        if (step.kind == 'p')
            gestures.press(at, step.ms);
        else if (step.kind == 'm')
            gestures.move(at, step.ms);
        else
            gestures.release(at, step.ms);
    }
    EXPECT_EQ(recorder.lines, GetParam().expected);
}

// Only the three axis switches are set; the other options keep their defaults.
PointerGestures::Options axes(bool horizontal, bool vertical, bool free = false) {
    PointerGestures::Options options;
    options.horizontal = horizontal;
    options.vertical = vertical;
    options.free = free;
    return options;
}

// A press 100 ms after the last release makes a double tap, one after 350 ms does not. A drag
// starts at the press position, so the first update holds the whole way since then, and a release
// that moved adds an update. Speeds are per second: 10 in 10 ms gives 1000, and 90 ms of rest
// gives 0. In the last-tenth case the 100 covered by 50 ms is too old; 30 between 200 and 250 ms
// gives 600. A free drag reports its x part, -5 in 10 ms being -500.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PointerGesturesTest,
    ::testing::Values(
        GestureCase{"SmallMoveIsATap",
                    axes(true, true),
                    {{'p', 10, 10, 0}, {'m', 11, 11, 5}, {'r', 11, 11, 10}},
                    {"down 10,10", "tap"}},
        GestureCase{"TwoQuickTapsAreADoubleTap",
                    axes(false, false),
                    {{'p', 10, 10, 0}, {'r', 10, 10, 50}, {'p', 12, 10, 150}, {'r', 12, 10, 200}},
                    {"down 10,10", "tap", "down 12,10", "double"}},
        GestureCase{"TapsTooFarApartInTimeAreTwoTaps",
                    axes(false, false),
                    {{'p', 10, 10, 0}, {'r', 10, 10, 50}, {'p', 10, 10, 400}, {'r', 10, 10, 450}},
                    {"down 10,10", "tap", "down 10,10", "tap"}},
        GestureCase{"HorizontalDragWithItsSpeed",
                    axes(true, true),
                    {{'p', 80, 100, 0}, {'m', 90, 101, 10}, {'m', 100, 102, 20}, {'r', 110, 102, 30}},
                    {"down 80,100", "start h 80,100", "update 10", "update 10", "update 10", "end 1000"}},
        GestureCase{"VerticalWinsWhenItMovesFurther",
                    axes(true, true),
                    {{'p', 50, 50, 0}, {'m', 53, 60, 10}, {'r', 53, 70, 20}},
                    {"down 50,50", "start v 50,50", "update 10", "update 10", "end 1000"}},
        GestureCase{"AnAxisNotAskedForIsNoDragAndNoTap",
                    axes(true, false),
                    {{'p', 50, 50, 0}, {'m', 50, 80, 10}, {'r', 50, 90, 20}},
                    {"down 50,50"}},
        GestureCase{"RestingBeforeTheReleaseEndsWithoutSpeed",
                    axes(true, false),
                    {{'p', 0, 0, 0}, {'m', 50, 0, 10}, {'r', 50, 0, 100}},
                    {"down 0,0", "start h 0,0", "update 50", "end 0"}},
        GestureCase{
            "OnlyTheLastTenthOfASecondCounts",
            axes(true, false),
            {{'p', 0, 0, 0}, {'m', 100, 0, 50}, {'m', 100, 0, 200}, {'m', 130, 0, 250}, {'r', 130, 0, 260}},
            {"down 0,0", "start h 0,0", "update 100", "update 30", "end 600"}},
        GestureCase{"FreeDragMovesBothWays",
                    axes(false, false, true),
                    {{'p', 0, 0, 0}, {'m', -5, 7, 10}, {'r', -5, 7, 20}},
                    {"down 0,0", "start free 0,0", "update -5", "end -500"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn::test
