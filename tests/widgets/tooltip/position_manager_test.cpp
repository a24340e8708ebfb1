// Where a tooltip's bubble and arrow go around the trigger: every placement, the corners, and the
// fallbacks when the bubble does not fit in the window.

#include "widgets/tooltip/v2/src/position_manager.h"
#include "widgets/tooltip/v2/src/tooltip_shapes.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using P = TooltipPosition;

/// A trigger 41 × 21 at (300, 300), a bubble 80 × 30, an arrow 16 × 10, distance 10, radius 8, in a
/// window 1000 × 1000.
PositionManager middle(bool arrow = true, ElementBox bubble = {80, 30, 0, 0},
                       ElementBox trigger = {41, 21, 300, 300}, ElementBox screen = {1000, 1000, 0, 0}) {
    return PositionManager(arrow, {16, 10, 0, 0}, trigger, bubble, screen, 10, 8);
}

struct PlacementCase {
    TooltipPosition position;
    double arrowX, arrowY, bubbleX, bubbleY;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PlacesTheBubbleAndArrow) {
    const PlacementCase& c = GetParam();
    const ToolTipElementsDisplay display = middle().place(c.position);
    EXPECT_EQ(display.position, c.position);
    EXPECT_EQ(display.arrow.x, c.arrowX) << tooltipPositionName(c.position).toStdString();
    EXPECT_EQ(display.arrow.y, c.arrowY) << tooltipPositionName(c.position).toStdString();
    EXPECT_EQ(display.bubble, (ElementBox{80, 30, c.bubbleX, c.bubbleY}))
        << tooltipPositionName(c.position).toStdString();
    // Each of these fits, so loading it gives the same.
    EXPECT_EQ(middle().load(c.position).bubble, display.bubble);
}

// cx = 320.5, cy = 310.5.
INSTANTIATE_TEST_SUITE_P(EveryPosition, PlacementTest,
                         ::testing::Values(PlacementCase{P::topStart, 320, 280, 320.5, 250},
                                           PlacementCase{P::topCenter, 312, 280, 280.5, 250},
                                           PlacementCase{P::topEnd, 304, 280, 240.5, 250},
                                           PlacementCase{P::rightStart, 351, 310, 361, 310},
                                           PlacementCase{P::rightCenter, 351, 302, 361, 295.5},
                                           PlacementCase{P::rightEnd, 351, 294.5, 361, 280.5},
                                           PlacementCase{P::bottomStart, 321, 331, 320.5, 341},
                                           PlacementCase{P::bottomCenter, 313, 331, 280.5, 341},
                                           PlacementCase{P::bottomEnd, 304.5, 331, 240.5, 341},
                                           PlacementCase{P::leftStart, 280, 310.5, 200, 310.5},
                                           PlacementCase{P::leftCenter, 280, 302, 200, 295.5},
                                           PlacementCase{P::leftEnd, 280, 294, 200, 280.5}),
                         ::vyn::test::CaseNames());

struct CornerCase {
    TooltipPosition position;
    double tl, tr, bl, br;
};

class CornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerTest, TheCornerWhereTheArrowMeetsTheBubbleIsSquare) {
    const CornerCase& c = GetParam();
    const ToolTipElementsDisplay with = middle(true).place(c.position);
    EXPECT_EQ(std::vector<double>(
                  {with.radiusTopLeft, with.radiusTopRight, with.radiusBottomLeft, with.radiusBottomRight}),
              std::vector<double>({c.tl, c.tr, c.bl, c.br}))
        << tooltipPositionName(c.position).toStdString();
    const ToolTipElementsDisplay without = middle(false).place(c.position);
    EXPECT_EQ(std::vector<double>({without.radiusTopLeft, without.radiusTopRight, without.radiusBottomLeft,
                                   without.radiusBottomRight}),
              std::vector<double>({8, 8, 8, 8}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPosition, CornerTest,
    ::testing::Values(CornerCase{P::topStart, 8, 8, 0, 8}, CornerCase{P::topCenter, 8, 8, 8, 8},
                      CornerCase{P::topEnd, 8, 8, 8, 0}, CornerCase{P::rightStart, 0, 8, 8, 8},
                      CornerCase{P::rightCenter, 8, 8, 8, 8}, CornerCase{P::rightEnd, 8, 8, 0, 8},
                      CornerCase{P::bottomStart, 0, 8, 8, 8}, CornerCase{P::bottomCenter, 8, 8, 8, 8},
                      CornerCase{P::bottomEnd, 8, 0, 8, 8}, CornerCase{P::leftStart, 8, 0, 8, 8},
                      CornerCase{P::leftCenter, 8, 8, 8, 8}, CornerCase{P::leftEnd, 8, 8, 8, 0}),
    ::vyn::test::CaseNames());

TEST(PositionManagerTest, ABubbleThatDoesNotFitTakesTheFirstPlacementThatDoes) {
    // A trigger at the top: the bubble above it would leave the window, below it fits.
    const PositionManager top = middle(true, {80, 30, 0, 0}, {41, 21, 300, 20});
    EXPECT_EQ(top.load(P::topCenter).position, P::bottomCenter);
    // At the top-left corner the bubble fits only to the right, below the trigger's middle.
    const PositionManager corner = middle(true, {80, 30, 0, 0}, {41, 21, 5, 2});
    EXPECT_EQ(corner.load(P::leftCenter).position, P::rightStart);
    // Wider than the window: nothing fits, the answer is topCenter drawn partly outside.
    const PositionManager wide = middle(true, {2000, 30, 0, 0});
    const ToolTipElementsDisplay display = wide.load(P::bottomEnd);
    EXPECT_EQ(display.position, P::topCenter);
    EXPECT_LT(display.bubble.x, 0);
}

TEST(PositionManagerTest, TouchingTheWindowsEdgeDoesNotFit) {
    const PositionManager manager = middle();
    EXPECT_FALSE(manager.fits({80, 30, 0, 10}));
    EXPECT_TRUE(manager.fits({80, 30, 0.5, 10}));
    EXPECT_FALSE(manager.fits({80, 30, 920, 10}));
    EXPECT_FALSE(manager.fits({80, 30, 10, 970}));
    // A bubble that would begin exactly at x = 0 on the left is not taken there.
    const PositionManager left = middle(true, {80, 30, 0, 0}, {41, 21, 100, 300});
    EXPECT_EQ(left.place(P::leftCenter).bubble.x, 0);
    EXPECT_NE(left.load(P::leftCenter).position, P::leftCenter);
}

TEST(PositionManagerTest, WithoutAnArrowTheBubbleStillLeavesItsRoom) {
    const ToolTipElementsDisplay display = middle(false).place(P::topStart);
    EXPECT_EQ(display.bubble.y, 300 - 30 - 10 - 10);
}

TEST(PositionManagerTest, PositionNamesAreMatchedInAnyCase) {
    EXPECT_EQ(tooltipPositionFrom(QStringLiteral(" BottomCenter ")), P::bottomCenter);
    EXPECT_EQ(tooltipPositionFrom(QStringLiteral("leftend")), P::leftEnd);
    EXPECT_EQ(tooltipPositionFrom(QStringLiteral("middle")), P::rightCenter);
    EXPECT_EQ(tooltipPositionFrom(std::nullopt), P::rightCenter);
}

TEST(TooltipShapesTest, ArrowsPointAtTheTrigger) {
    const QSizeF across(16, 10);
    const QSizeF turned(10, 16);
    // The tip of a downward triangle lies low in the middle; turned, it points left for the right side.
    EXPECT_TRUE(TooltipShapes::arrow(P::topCenter, across).contains(QPointF(8, 8)));
    EXPECT_FALSE(TooltipShapes::arrow(P::topCenter, across).contains(QPointF(1, 8)));
    EXPECT_TRUE(TooltipShapes::arrow(P::bottomCenter, across).contains(QPointF(8, 2)));
    EXPECT_TRUE(TooltipShapes::arrow(P::rightCenter, turned).contains(QPointF(2, 8)));
    EXPECT_FALSE(TooltipShapes::arrow(P::rightCenter, turned).contains(QPointF(2, 1)));
    EXPECT_TRUE(TooltipShapes::arrow(P::leftCenter, turned).contains(QPointF(8, 8)));
    // A corner wedge runs down its left edge; mirrored, down its right edge.
    EXPECT_TRUE(TooltipShapes::arrow(P::topStart, across).contains(QPointF(1, 5)));
    EXPECT_TRUE(TooltipShapes::arrow(P::topEnd, across).contains(QPointF(15, 5)));
    EXPECT_FALSE(TooltipShapes::arrow(P::topEnd, across).contains(QPointF(1, 5)));
}

} // namespace
} // namespace vyn
