// The rules of a window's geometry on a 1280x720 screen: clamping, centring, resizing, dragging,
// maximizing, restoring and the tiles of minimized windows.

#include "widgets/modal/modal_geometry.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

using Edge = ModalGeometry::Edge;

// With 60 taken off each side for the frame, this screen leaves room for a content of at most
// 1220x660, the limits that the clamp and maximize tests expect.
constexpr double kW = 1280;
constexpr double kH = 720;
const Size kScreen{kW, kH};

// Places a window that already has a position, so nothing is centred. The place() call matters as
// well as the assignment: it records this geometry as the original and last ones, which the
// restore and drag-end tests read afterwards.
ModalGeometry shownAt(double left, double top, double width, double height) {
    ModalGeometry g;
    g.current = {left, top, width, height};
    g.place(kW, kH, 0);
    return g;
}

// One requested content size with the size and limit flags expected after clamp(). The two flags
// are separate because a window can fill the screen in one direction and not in the other.
struct ClampCase {
    const char* name;
    double width;
    double height;
    double clampedWidth;
    double clampedHeight;
    bool atMaxWidth;
    bool atMaxHeight;
};

class ModalClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ModalClampTest, KeepsTheContentWithinTheScreen) {
    const ClampCase& c = GetParam();
    ModalGeometry g;
    g.current.width = c.width;
    g.current.height = c.height;
    g.clamp(kW, kH);
    EXPECT_EQ(g.width(), c.clampedWidth);
    EXPECT_EQ(g.height(), c.clampedHeight);
    EXPECT_EQ(g.atMaxWidth, c.atMaxWidth);
    EXPECT_EQ(g.atMaxHeight, c.atMaxHeight);
    // A window counts as maximized when both limits are reached. TooWide, at 1220x300, has its
    // width flag set and is still not maximized.
    EXPECT_EQ(g.maximized(), c.atMaxWidth && c.atMaxHeight);
}

// The limits are 1280 - 60 = 1220 and 720 - 60 = 660, and reaching a limit exactly already sets
// its flag. At the other end, a width of 0 and a height of -5 are both raised to the minimum of
// 80.
INSTANTIATE_TEST_SUITE_P(Screen1280x720, ModalClampTest,
                         ::testing::Values(ClampCase{"Fits", 400, 300, 400, 300, false, false},
                                           ClampCase{"TooWide", 2000, 300, 1220, 300, true, false},
                                           ClampCase{"AtTheAllowance", 1220, 660, 1220, 660, true, true},
                                           ClampCase{"TooLargeBothWays", 3000, 3000, 1220, 660, true, true},
                                           ClampCase{"NothingBecomesTheMinimum", 0, -5, 80, 80, false,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Centring gives left = (1280 - 400 - 30) / 2 = 425 and top = (720 - 300 - 30) / 2 = 195. The
// frame size adds 30 to the width and 60 to the height, hence 430x360.
TEST(ModalGeometryTest, AWindowWithoutPlaceIsCentredAndRemembersItsFirstGeometry) {
    ModalGeometry g;
    g.current.width = 400;
    g.current.height = 300;
    g.place(kW, kH, 0);
    // 30 in both directions, although the frame is 60 higher than its content.
    EXPECT_EQ(g.current, (WindowGeometry{425.0, 195.0, 400.0, 300.0}));
    EXPECT_EQ(g.original, g.current);
    EXPECT_EQ(g.last, g.current);
    EXPECT_EQ(g.frameSize(), (Size{430, 360}));
    // A given place is kept.
    EXPECT_EQ(shownAt(10, 20, 100, 100).current.left, 10);
}

// One pull of an edge or corner by dx and dy, with the complete current and last geometries
// expected from it. Both are listed because a resize copies just some of its values into the last
// geometry.
struct ResizeCase {
    const char* name;
    Edge edge;
    double dx;
    double dy;
    WindowGeometry current;
    WindowGeometry last;
};

class ModalResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ModalResizeTest, AppliesTheTable) {
    const ResizeCase& c = GetParam();
    ModalGeometry g = shownAt(100, 100, 200, 150);
    // The last geometry starts apart from the current one, to see which of its values a resize sets.
    g.last = {1.0, 2.0, 3.0, 4.0};
    // The start is 200x150 at (100, 100). Pulling the left or top edge moves that edge and changes
    // the size the opposite way: 30 on the left gives left 130 and width 170.
    g.resize(c.edge, c.dx, c.dy);
    EXPECT_EQ(g.current, c.current);
    EXPECT_EQ(g.last, c.last);
}

// A side ignores the movement along its own direction, so Bottom drops its dx of 5. Right also
// stores left in the last geometry, while TopRight leaves it at 1. A size under 80 refuses the
// whole resize: in the TopLeft case the width of 190 would do, but 150 - 71 = 79 leaves both
// directions unchanged. A result of exactly 80 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Edges, ModalResizeTest,
    ::testing::Values(
        ResizeCase{"Bottom", Edge::bottom, 5, 20, {100.0, 100.0, 200.0, 170.0}, {1.0, 2.0, 3.0, 170.0}},
        ResizeCase{"Top", Edge::top, 5, 20, {100.0, 120.0, 200.0, 130.0}, {1.0, 120.0, 3.0, 130.0}},
        ResizeCase{"Right", Edge::right, 30, 9, {100.0, 100.0, 230.0, 150.0}, {100.0, 2.0, 230.0, 4.0}},
        ResizeCase{"Left", Edge::left, 30, 9, {130.0, 100.0, 170.0, 150.0}, {130.0, 2.0, 170.0, 4.0}},
        ResizeCase{
            "TopRight", Edge::topRight, 30, 20, {100.0, 120.0, 230.0, 130.0}, {1.0, 120.0, 230.0, 130.0}},
        ResizeCase{
            "TopLeft", Edge::topLeft, 30, 20, {130.0, 120.0, 170.0, 130.0}, {130.0, 120.0, 170.0, 130.0}},
        ResizeCase{
            "BottomLeft", Edge::bottomLeft, 30, 20, {130.0, 100.0, 170.0, 170.0}, {130.0, 2.0, 170.0, 170.0}},
        ResizeCase{"BottomRight",
                   Edge::bottomRight,
                   30,
                   20,
                   {100.0, 100.0, 230.0, 170.0},
                   {100.0, 100.0, 230.0, 170.0}},
        ResizeCase{"TopLeftBelowTheMinimumChangesNothing",
                   Edge::topLeft,
                   10,
                   71,
                   {100.0, 100.0, 200.0, 150.0},
                   {1.0, 2.0, 3.0, 4.0}},
        ResizeCase{"RightDownToTheMinimum",
                   Edge::right,
                   -120,
                   0,
                   {100.0, 100.0, 80.0, 150.0},
                   {100.0, 2.0, 80.0, 4.0}},
        ResizeCase{"RightBelowTheMinimumChangesNothing",
                   Edge::right,
                   -121,
                   0,
                   {100.0, 100.0, 200.0, 150.0},
                   {1.0, 2.0, 3.0, 4.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The return value tells whether the resize was applied. A pull of -50 would leave 50, below the
// minimum of 80, so it is refused rather than cut short; the next pull therefore still starts from
// 100 and ends at 80.
TEST(ModalGeometryTest, ARightEdgeDragOnAWindow100Wide) {
    ModalGeometry g = shownAt(0, 0, 100, 100);
    EXPECT_FALSE(g.resize(Edge::right, -50, 0));
    EXPECT_EQ(g.width(), 100);
    EXPECT_TRUE(g.resize(Edge::right, -20, 0));
    EXPECT_EQ(g.width(), 80);
}

struct DragCase {
    const char* name;
    bool modal;
    double dx;
    double dy;
    double left;
    double top;
};

class ModalDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(ModalDragTest, MovesTheFrame) {
    const DragCase& c = GetParam();
    ModalGeometry g = shownAt(100, 100, 400, 300);
    // The modal flag decides whether the position is held within the screen. The last geometry
    // must follow the current one, or a later restore would lose the place the user dragged the
    // window to.
    g.drag(c.dx, c.dy, c.modal, kScreen);
    EXPECT_EQ(g.current.left, c.left);
    EXPECT_EQ(g.current.top, c.top);
    EXPECT_EQ(g.last, g.current);
}

// From (100, 100) the modal window stops at 1280 - 400 - 30 = 850 and 720 - 300 - 30 = 390.
// Without the modal flag the sums stand as they are: 100 - 500 = -400 and 100 + 2000 = 2100.
INSTANTIATE_TEST_SUITE_P(Screen1280x720, ModalDragTest,
                         ::testing::Values(DragCase{"Anywhere", true, 50, -20, 150, 80},
                                           DragCase{"ModalStopsAtTheLeftAndTop", true, -500, -500, 0, 0},
                                           // The screen less the content and 30.
                                           DragCase{"ModalStopsAtTheRightAndBottom", true, 2000, 2000, 850,
                                                    390},
                                           DragCase{"NotModalGoesAnywhere", false, -500, 2000, -400, 2100}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first two arguments of dragEnd() say whether the window can be dragged and whether it is
// modal. At left 1300 the window is past the 1280 wide screen, and the call returns true just when
// it puts the window back.
TEST(ModalGeometryTest, ADragThatLeavesTheScreenEndsWhereTheWindowFirstStood) {
    ModalGeometry g = shownAt(100, 100, 400, 300);
    g.drag(1200, 0, false, kScreen);
    EXPECT_FALSE(g.dragEnd(true, true, kScreen)) << "a modal window stays where it is";
    EXPECT_FALSE(g.dragEnd(false, false, kScreen)) << "so does one that cannot be dragged";
    EXPECT_EQ(g.current.left, 1300);
    EXPECT_TRUE(g.dragEnd(true, false, kScreen));
    EXPECT_EQ(g.current, (WindowGeometry{100.0, 100.0, 400.0, 300.0}));
    // The last geometry is reset too, so that a restore does not send the window off the screen
    // again.
    EXPECT_EQ(g.last.left, 100);

    ModalGeometry inside = shownAt(100, 100, 400, 300);
    // Left becomes 100 - 450 = -350, so a content of 400 still reaches to 50 on the screen and the
    // window is left where it is.
    inside.drag(-450, 0, false, kScreen);
    EXPECT_FALSE(inside.dragEnd(true, false, kScreen)) << "part of it is still on the screen";
}

TEST(ModalGeometryTest, MaximizingAsksForTheScreenAndTheClampMakesItFit) {
    ModalGeometry g = shownAt(100, 100, 400, 300);
    // The order matters: maximize() sets the wanted geometry and clamp() then cuts it to 1220x660
    // and sets the flags behind maximized(). The last geometry must stay untouched by both, as it
    // is the way back.
    g.maximize(kW, kH);
    g.clamp(kW, kH);
    EXPECT_EQ(g.current, (WindowGeometry{0.0, 0.0, 1220.0, 660.0}));
    EXPECT_TRUE(g.maximized());
    EXPECT_EQ(g.frameSize(), (Size{1250, 720}));
    EXPECT_EQ(g.last, (WindowGeometry{100.0, 100.0, 400.0, 300.0})) << "restore goes back there";
}

// With current, original and last all equal there is nothing to restore. After a drag the original
// is the target; once the window stands there, the last geometry is. restoreToOriginal() must
// therefore leave last at 150, or the second double tap would have nowhere to go.
TEST(ModalGeometryTest, DoubleTapsRestoreTheFirstAndThenTheLastGeometry) {
    ModalGeometry g = shownAt(100, 100, 400, 300);
    EXPECT_EQ(g.restoreTarget(), ModalGeometry::Restore::none);
    g.drag(50, 50, false, kScreen);
    EXPECT_EQ(g.restoreTarget(), ModalGeometry::Restore::original);
    g.restoreToOriginal();
    EXPECT_EQ(g.current.left, 100);
    EXPECT_EQ(g.restoreTarget(), ModalGeometry::Restore::last);
    g.restoreToLast();
    EXPECT_EQ(g.current.left, 150);
}

// Each slot is 110 further right, starting at 10, so slot 2 is at 10 + 2 * 110 = 230. The top is
// 62 above the screen's bottom: 720 - 62 = 658.
TEST(ModalGeometryTest, TilesLineUpAlongTheBottom) {
    EXPECT_EQ(ModalGeometry::tilePosition(0, kH), (Offset{10, 658}));
    EXPECT_EQ(ModalGeometry::tilePosition(1, kH), (Offset{120, 658}));
    EXPECT_EQ(ModalGeometry::tilePosition(2, kH), (Offset{230, 658}));
    EXPECT_EQ(ModalGeometry::handleThickness(false), 24);
    EXPECT_EQ(ModalGeometry::handleThickness(true), 34);
}

} // namespace
} // namespace vyn::test
