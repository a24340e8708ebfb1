// The drawer rules: opening and closing, the drags that pull a sheet out or push it back, and where
// sheets and handles stand.

#include "widgets/drawer/drawer_rules.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

using P = DrawerPositions;

// The tests call the rules as plain functions on a DrawerState, with no widgets and no clock. An
// offset counts down from the window's extent on the side's axis: a closed left drawer stands at
// 1000, and one of size 300 is fully open at 700. A drag runs from dragOpen through dragSheet to
// dragEnd, each changing the same state. The rules only set the target offset and the animating
// flag, so the tests clear that flag themselves where a slide should be over.
const Size kWindow{1000, 800};

// Only the left side is marked as present; the others keep their defaults. An empty size makes the
// sheet as large as the window.
DrawerSideSpecs leftOf(std::optional<double> size) {
    DrawerSideSpecs specs;
    specs[size_t(P::left)] = {true, size};
    return specs;
}

/// One step of a drag: 'o' the start, 'p' a page update, 's' a sheet update, 'e' a page end, 'f' a
/// sheet end; x is the pointer's horizontal position (the movement for a sheet update), v the speed.
struct DrawerStep {
    char kind;
    double x;
    // Only the two end steps read the speed, and they ignore x, so the x in {'e', 50, 0} merely
    // repeats where the pointer was.
    double v = 0;
};

struct DrawerDragCase {
    const char* name;
    std::optional<double> size;
    /// The side is open before the drag (animation settled).
    bool openBefore;
    std::vector<DrawerStep> steps;
    // Empty when no step ever gave the side an offset, as after a start too far from the edge.
    std::optional<double> offset;
    bool open;
    // True when the last step leaves the sheet to slide to the offset, false when the sheet stands
    // there already because it follows the pointer.
    bool animating;
};

class DrawerDragTest : public ::testing::TestWithParam<DrawerDragCase> {};

TEST_P(DrawerDragTest, MovesTheLeftSheet) {
    const DrawerDragCase& c = GetParam();
    const DrawerSideSpecs sides = leftOf(c.size);
    DrawerState state;
    if (c.openBefore) {
        DrawerRules::open(state, P::left, sides, kWindow);
        // open() leaves the drawer animating, and an update in that state may only clear the flag,
        // as the next test shows. Without this reset the first sheet step could be swallowed.
        state.animating = false;
    }
    // Sheet drags start on the open sheet, near its inner edge.
    double pointer = 290;
    // A sheet step gives a movement, so the position is summed up from 290: a step of -270 puts
    // the pointer at 20. Page steps set the position outright and pass a movement of 0. The last
    // argument tells the rules whether the page or the sheet was dragged.
    for (const DrawerStep& step : c.steps) {
        switch (step.kind) {
        case 'o':
            pointer = step.x;
            DrawerRules::dragOpen(state, sides, kWindow, {step.x, 400}, Qt::Horizontal);
            break;
        case 'p':
            pointer = step.x;
            DrawerRules::dragSheet(state, sides, kWindow, {step.x, 400}, 0, Qt::Horizontal, true);
            break;
        case 's':
            pointer += step.x;
            DrawerRules::dragSheet(state, sides, kWindow, {pointer, 400}, step.x, Qt::Horizontal, false);
            break;
        case 'e':
            DrawerRules::dragEnd(state, sides, kWindow, step.v, Qt::Horizontal, false);
            break;
        case 'f':
            DrawerRules::dragEnd(state, sides, kWindow, step.v, Qt::Horizontal, true);
            break;
        }
    }
    EXPECT_EQ(state.offset(P::left), c.offset);
    // The side can still count as open at the closed offset: the sheet dragged to 20 ends at 1000
    // with the side open and animating.
    EXPECT_EQ(state.openSide == P::left, c.open);
    EXPECT_EQ(state.animating, c.animating);
}

// While the pointer leads, the offset is 1000 minus its position, so 150 gives 850, held at 700
// once 300 px are out. Position 320 is merely held there, while 346 lets go and slides. On a slow
// release the distance decides: 50 px out closes, 70 opens; on the open sheet a push of 50 springs
// back and one of 61 closes. A speed of 301 outweighs distance, opening after 20 px or closing
// after 10.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DrawerDragTest,
    ::testing::Values(
        DrawerDragCase{"StartNearTheEdgeOpensAtTheClosedOffset", 300, false, {{'o', 80}}, 1000, true, false},
        DrawerDragCase{"TheInnerEdgeFollowsThePointer", 300, false, {{'o', 80}, {'p', 150}}, 850, true, false},
        DrawerDragCase{"NeverFurtherThanFullyOpen", 300, false, {{'o', 80}, {'p', 320}}, 700, true, false},
        DrawerDragCase{"PastTheBandItSlidesOpen", 300, false, {{'o', 80}, {'p', 346}}, 700, true, true},
        DrawerDragCase{"ReleasedSlowlyNotFarEnoughCloses",
                 300,
                 false,
                 {{'o', 80}, {'p', 50}, {'e', 50, 0}},
                 1000,
                 false,
                 true},
        DrawerDragCase{"ReleasedSlowlyFarEnoughOpens",
                 300,
                 false,
                 {{'o', 80}, {'p', 70}, {'e', 70, 0}},
                 700,
                 true,
                 true},
        DrawerDragCase{"AFlingOpens", 300, false, {{'o', 10}, {'p', 20}, {'e', 20, 301}}, 700, true, true},
        DrawerDragCase{
            "AStartTooFarInOpensNothing", 300, false, {{'o', 95}, {'p', 200}}, std::nullopt, false, false},
        DrawerDragCase{"ASheetDragNearTheEdgeTowardsItClosesAtOnce", 300, true, {{'s', -270}}, 1000, true, true},
        DrawerDragCase{"ASheetFlungBackCloses", 300, true, {{'s', -10}, {'f', 0, -301}}, 1000, false, true},
        DrawerDragCase{"ASheetPushedBackALittleSpringsOpen", 300, true, {{'s', -50}, {'f', 0, 0}}, 700, true, true},
        DrawerDragCase{"ASheetPushedBackFarEnoughCloses", 300, true, {{'s', -61}, {'f', 0, 0}}, 1000, false, true},
        DrawerDragCase{
            "WithoutSizeTheSheetIsTheWindow", std::nullopt, false, {{'o', 5}, {'p', 150}}, 850, true, false},
        DrawerDragCase{"WithoutSizeASlowReleaseOpensPast200",
                 std::nullopt,
                 false,
                 {{'o', 5}, {'p', 201}, {'e', 201, 0}},
                 0,
                 true,
                 true},
        DrawerDragCase{"WithoutSizeASlowReleaseClosesShortOf200",
                 std::nullopt,
                 false,
                 {{'o', 5}, {'p', 199}, {'e', 199, 0}},
                 1000,
                 false,
                 true},
        DrawerDragCase{"WithoutSizeIntoTheLastBandItSlidesOpen",
                 std::nullopt,
                 false,
                 {{'o', 5}, {'p', 956}},
                 0,
                 true,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawerRulesTest, AnAnimatingDrawerIgnoresTheDragEndAndTheFirstUpdateOnlyStopsAnimating) {
    const DrawerSideSpecs sides = leftOf(300);
    DrawerState state;
    DrawerRules::dragOpen(state, sides, kWindow, {10, 10}, Qt::Horizontal);
    // This places the sheet halfway by hand, as if caught in mid-slide. Had the fling of 1000
    // below counted, the offset would have gone to 700.
    state.offset(P::left) = 850;
    state.animating = true;
    DrawerRules::dragEnd(state, sides, kWindow, 1000, Qt::Horizontal, false);
    EXPECT_EQ(state.offset(P::left), 850);
    EXPECT_EQ(state.openSide, P::left);
    // Position 400 lies far beyond the 300 px sheet, so an update that moved anything would show
    // as 700 instead of 850.
    DrawerRules::dragSheet(state, sides, kWindow, {400, 10}, 0, Qt::Horizontal, true);
    EXPECT_FALSE(state.animating);
    EXPECT_EQ(state.offset(P::left), 850) << "the update that cleared the flag moved nothing";
}

TEST(DrawerRulesTest, EachSideAnswersItsOwnAxisAndEdge) {
    DrawerSideSpecs sides;
    // All four sides are present with the same size, so only the start point and the axis can
    // decide which one opens.
    for (P side : kDrawerSides)
        sides[size_t(side)] = {true, 200};
    struct Case {
        QPointF start;
        Qt::Orientation axis;
        std::optional<P> opened;
    };
    // The first four starts lie 20 or 30 px from their edge: 780 is 20 short of the height of 800,
    // and 980 is 20 short of the width of 1000. The last two repeat the top and left starts with
    // the other axis and must open nothing.
    for (const Case& c :
         {Case{{500, 30}, Qt::Vertical, P::top}, Case{{500, 780}, Qt::Vertical, P::bottom},
          Case{{30, 400}, Qt::Horizontal, P::left}, Case{{980, 400}, Qt::Horizontal, P::right},
          Case{{30, 400}, Qt::Vertical, std::nullopt}, Case{{500, 30}, Qt::Horizontal, std::nullopt}}) {
        DrawerState state;
        DrawerRules::dragOpen(state, sides, kWindow, c.start, c.axis);
        EXPECT_EQ(state.openSide, c.opened) << c.start.x() << "," << c.start.y();
    }
    // Opening directions: right and bottom open towards the left and upwards.
    DrawerState right;
    DrawerRules::dragOpen(right, sides, kWindow, {990, 400}, Qt::Horizontal);
    DrawerRules::dragSheet(right, sides, kWindow, {900, 400}, -90, Qt::Horizontal, true);
    // For the right side the distance counts from the right edge: the pointer at 900 has 100 px
    // out, so the offset is 1000 - 100 = 900. The fling of -400 then opens fully, at 1000 - 200 =
    // 800, because negative speed is the opening direction here.
    EXPECT_EQ(right.offset(P::right), 900);
    DrawerRules::dragEnd(right, sides, kWindow, -400, Qt::Horizontal, false);
    EXPECT_EQ(right.offset(P::right), 800);
    EXPECT_EQ(right.openSide, P::right);
    // A vertical drag does not move a left drawer.
    DrawerState left;
    DrawerRules::open(left, P::left, sides, kWindow);
    left.animating = false;
    DrawerRules::dragSheet(left, sides, kWindow, {100, 300}, 50, Qt::Vertical, true);
    // Size 200 puts the open sheet at 800. Had the pointer's x of 100 been followed, the offset
    // would be 900.
    EXPECT_EQ(left.offset(P::left), 800);
}

TEST(DrawerRulesTest, OpeningAndClosing) {
    const DrawerSideSpecs sides = leftOf(300);
    DrawerState state;
    DrawerRules::open(state, P::left, sides, kWindow);
    EXPECT_EQ(state.openSide, P::left);
    EXPECT_EQ(state.offset(P::left), 700);
    EXPECT_TRUE(state.animating);
    // Closing has two steps: close() sets the target and the closing flag, and completeClose()
    // releases the side once the slide is over. A drag end that closes differs, since it gives up
    // the open side at once.
    DrawerRules::close(state, P::left, kWindow);
    EXPECT_EQ(state.offset(P::left), 1000);
    EXPECT_TRUE(state.closing);
    EXPECT_EQ(state.openSide, P::left) << "the side keeps its content while it slides back";
    DrawerRules::completeClose(state);
    EXPECT_FALSE(state.openSide);
    EXPECT_FALSE(state.closing);
}

TEST(DrawerRulesTest, SheetsAndHandlesStandByTheirOffsets) {
    const Size layer{1000, 600};
    const DrawerSideSpecs sides = leftOf(300);
    DrawerState state;
    // Closed: the sheet lies wholly left of the layer, the handle 6 to 10 px from the edge.
    EXPECT_EQ(DrawerRules::sheetRect(P::left, state, sides, layer, 1000), (Rect{-1000, 0, 1000, 600}));
    EXPECT_EQ(DrawerRules::handleRect(P::left, layer, 1000), (Rect{6, 275, 4, 50}));
    DrawerRules::open(state, P::left, sides, layer);
    EXPECT_EQ(DrawerRules::sheetRect(P::left, state, sides, layer, 700), (Rect{0, 0, 300, 600}));
    // With 1000 - 700 = 300 px out, the handle moves from 6 to 306, staying 6 px beyond the
    // sheet's inner edge. Its top is (600 - 50) / 2 = 275.
    EXPECT_EQ(DrawerRules::handleRect(P::left, layer, 700), (Rect{306, 275, 4, 50}));
    // Every sheet takes the open side's size; the closed right one stays beyond the right edge.
    EXPECT_EQ(DrawerRules::sheetRect(P::right, state, sides, layer, std::nullopt), (Rect{1000, 0, 300, 600}));
    // The open left side's 300 sets the width even of the top and bottom sheets, whose height
    // stays the layer's 600. An empty shown offset counts as closed.
    EXPECT_EQ(DrawerRules::sheetRect(P::top, state, sides, layer, std::nullopt), (Rect{0, -600, 300, 600}));
    EXPECT_EQ(DrawerRules::sheetRect(P::bottom, state, sides, layer, std::nullopt), (Rect{0, 600, 300, 600}));
    // On the far edges the handle's own 4 px count too: 1000 - 6 - 4 = 990 here and 600 - 6 - 4 =
    // 590 at the bottom.
    EXPECT_EQ(DrawerRules::handleRect(P::right, layer, 1000), (Rect{990, 275, 4, 50}));
    EXPECT_EQ(DrawerRules::handleRect(P::top, layer, 600), (Rect{475, 6, 50, 4}));
    EXPECT_EQ(DrawerRules::handleRect(P::bottom, layer, 600), (Rect{475, 590, 50, 4}));
}

} // namespace
} // namespace vyn::test
