/*
 * Lays out a container whose children lie over one another, and checks the size it takes, where
 * the children go and how it clips, paints and hit tests. Children are added together with
 * LayoutBoxChildData, which names a model and up to four distances; those with distances are
 * placed by them and add nothing to the stack's size, the others are placed by the stack's
 * alignment. The child data takes the address of a model, so the tests keep models in variables
 * that outlive the stack. A change of alignment, text direction or child data shows up in the
 * offsets only after another layout.
 */
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"

#include "layout_fixture.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

class StackRendererTest : public LayoutTest {
protected:
    // The distances run clockwise from the top. An empty one leaves that side free, so the child
    // keeps its own extent or is aligned on that axis.
    LayoutBoxChildData positioned(std::optional<double> top, std::optional<double> right,
                                  std::optional<double> bottom, std::optional<double> left) {
        return {&m_plain, top, right, bottom, left};
    }
    // Shared by children that need no sizes of their own. As a member of the fixture it outlives
    // the stacks, which are locals of the test bodies.
    FakeModel m_plain;
};

struct StackSizeCase {
    const char* name;
    FakeModel stack;
    BoxConstraints constraints;
    // The models are stored in the row itself, so their addresses stay valid for the whole test.
    std::vector<std::pair<Size, FakeModel>> children;
    Size size;
};

class StackSize : public StackRendererTest, public ::testing::WithParamInterface<StackSizeCase> {};

TEST_P(StackSize, FollowsModelExpansionOrLargestChild) {
    const auto& tc = GetParam();
    StackRenderer stack(tc.stack);
    // The binding must be a reference. With a copy, the address handed to addChild would point to
    // a loop variable that is gone after each turn.
    for (const auto& [size, model] : tc.children) {
        stack.addChild(std::make_unique<RenderLeaf>(size), {&model});
    }
    stack.layout(tc.constraints);
    EXPECT_EQ(describe(stack.size()), describe(tc.size));
    // The dry size has to follow the models too: for a model width of 500 it must also give 500 by
    // 10, although the maximum is 300.
    EXPECT_EQ(stack.getDryLayout(tc.constraints), stack.size());
}

// The largest child is taken for each axis on its own: 50 by 40 and 80 by 20 give 80 by 40. A
// width set by the model wins over the incoming maximum, so 500 stands against 300. Expanding
// needs a finite maximum: the width becomes 300, while the unbounded height falls back to the
// child's 40. A height of 50 percent is half of the 200 allowed, hence 100, and the child of 400
// does not raise it.
INSTANTIATE_TEST_SUITE_P(
    Table, StackSize,
    ::testing::Values(
        StackSizeCase{"looseTakesLargestChild",
                      FakeModel(),
                      {0, 300, 0, 300},
                      {{{50, 40}, {}}, {{80, 20}, {}}},
                      {80, 40}},
        StackSizeCase{"looseAtLeastMinimum", FakeModel(), {100, 300, 0, 300}, {{{50, 40}, {}}}, {100, 40}},
        StackSizeCase{"tightTakesMinimum", FakeModel(), {200, 200, 100, 100}, {{{50, 40}, {}}}, {200, 100}},
        StackSizeCase{"minimumRaisedByWiderChild",
                      FakeModel(),
                      {200, 300, 100, 100},
                      {{{50, 40}, FakeModel().minW(250)}},
                      {250, 100}},
        StackSizeCase{
            "modelWidthBeyondMaximum", FakeModel().w(500), {0, 300, 0, 300}, {{{1000, 10}, {}}}, {500, 10}},
        StackSizeCase{"expandingTakesFiniteMaximum",
                      FakeModel().expand(true, true),
                      {0, 300, 0, kInfinity},
                      {{{50, 40}, {}}},
                      {300, 40}},
        StackSizeCase{
            "percentHeightOfOwnMaximum", FakeModel().hp(50), {0, 300, 0, 200}, {{{50, 400}, {}}}, {50, 100}},
        StackSizeCase{"invisibleChildAddsNothing",
                      FakeModel(),
                      {0, 300, 0, 300},
                      {{{50, 40}, {}}, {{90, 90}, FakeModel().hidden()}},
                      {50, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StackRendererTest, ChildrenOfFixedStackStillMeasuredFromIncomingConstraints) {
    FakeModel model = FakeModel().w(500);
    StackRenderer stack(model);
    auto& child = stack.addChild(leaf(1000, 10), {&m_plain});
    stack.layout({0, 300, 0, 300});
    EXPECT_EQ(stack.size().width, 500);
    // The leaf wants 1000 and is cut to the incoming maximum of 300, not to the 500 that the stack
    // takes for itself.
    EXPECT_EQ(child.size().width, 300);
    EXPECT_FALSE(stack.hasVisualOverflow());
}

TEST_F(StackRendererTest, PercentWidthFromAboveAndPercentHeightFromAboveOnlyWhenUnbounded) {
    FakeModel model = FakeModel().wp(50).hp(50);
    RenderUnboundedHeight scroller;
    // This box narrows the stack's own maximum to 100, which keeps the two possible bases apart:
    // half of 100 would be 50, while half of what this box was given is 150.
    auto& limit =
        scroller.emplaceChild(std::make_unique<RenderConstrainedBox>(BoxConstraints{0, 100, 0, kInfinity}));
    auto& stack = limit.emplaceChild(std::make_unique<StackRenderer>(model));
    scroller.layout({0, 300, 0, 400});
    // The width is half of the 300 that the stack's parent was given, not of the stack's own 100; the
    // height, unbounded at the stack, is half of the 400 found above.
    EXPECT_EQ(describe(stack.size()), "150x200");
}

struct PositionedCase {
    const char* name;
    // Same order as the arguments of positioned(), whereas the expected place below is x, y,
    // width, height.
    std::optional<double> top, right, bottom, left;
    Size leaf;
    Placed expected;
    bool overflow;
};

class PositionedChild : public StackRendererTest, public ::testing::WithParamInterface<PositionedCase> {};

// The stack is 200 by 100 and centres unpositioned children.
TEST_P(PositionedChild, IsSizedAndPlacedByItsDistances) {
    const auto& tc = GetParam();
    // The model fixes the stack's size, so the expected numbers do not depend on the leaf.
    FakeModel model = FakeModel().w(200).h(100);
    StackRenderer stack(model, Alignment::center());
    auto& child = stack.addChild(std::make_unique<RenderLeaf>(tc.leaf),
                                 positioned(tc.top, tc.right, tc.bottom, tc.left));
    stack.layout({0, 400, 0, 400});
    EXPECT_EQ((Placed{child.offset().dx, child.offset().dy, child.size().width, child.size().height}),
              tc.expected);
    // A positioned child that sticks out on any side counts as overflow, even by the 5 of
    // partlyOutsideOverflows.
    EXPECT_EQ(stack.hasVisualOverflow(), tc.overflow);
}

// Keeps the rows short; it converts to an empty distance.
const std::nullopt_t none = std::nullopt;

// Two opposite distances set the extent: 200 - 10 - 10 = 180 wide, or 100 - 10 - 30 = 60 high. A
// single one keeps the leaf's extent, so right 10 puts it at 200 - 10 - 50 = 140. With none on an
// axis the alignment decides: (200 - 50) / 2 = 75. Crossed distances would give 100 - 60 - 60 =
// -20, which becomes 0, and the child stays at its top of 60 without overflow. In the last row the
// leaf keeps its 500 although the stack is only 200 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, PositionedChild,
    ::testing::Values(
        PositionedCase{"leftAndRightStretch", none, 10, none, 10, {50, 20}, {10, 40, 180, 20}, false},
        PositionedCase{"rightOnlyKeepsOwnWidth", none, 10, none, none, {50, 20}, {140, 40, 50, 20}, false},
        PositionedCase{
            "neitherSidePlacedByAlignment", 10, none, none, none, {50, 20}, {75, 10, 50, 20}, false},
        PositionedCase{"topAndBottomStretch", 10, none, 30, 0, {50, 20}, {0, 10, 50, 60}, false},
        PositionedCase{"crossedDistancesGiveZero", 60, none, 60, 0, {50, 20}, {0, 60, 50, 0}, false},
        PositionedCase{"partlyOutsideOverflows", -5, none, none, 0, {50, 20}, {0, -5, 50, 20}, true},
        PositionedCase{"tooWideOverflows", 0, none, none, 180, {50, 20}, {180, 0, 50, 20}, true},
        PositionedCase{"ignoresItsModelSizes", 0, none, none, 0, {500, 20}, {0, 0, 500, 20}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StackRendererTest, PositionedChildrenDoNotSizeTheStack) {
    FakeModel model;
    StackRenderer stack(model);
    stack.addChild(leaf(50, 50), positioned(0, none, none, 0));
    stack.layout({10, 300, 20, 300});
    // Only the minima are left to size the stack, since the one child is positioned; its 50 by 50
    // counts for nothing.
    EXPECT_EQ(describe(stack.size()), "10x20");
    EXPECT_EQ(stack.getMaxIntrinsicWidth(kInfinity), 0);
}

TEST_F(StackRendererTest, UnpositionedChildrenPlacedByAlignment) {
    FakeModel model = FakeModel().w(100).h(100);
    StackRenderer stack(model, Alignment::bottomRight());
    auto& child = stack.addChild(leaf(30, 20), {&m_plain});
    auto& big = stack.addChild(leaf(300, 20), {&m_plain});
    stack.layout({0, 400, 0, 400});
    // The free room goes in front of the child: 100 - 30 = 70 and 100 - 20 = 80. For the wide
    // child the room is negative, 100 - 300 = -200, so it sticks out on the left and its right
    // edge still meets the stack's.
    EXPECT_EQ(describe(child.offset()), "70,80");
    EXPECT_EQ(describe(big.offset()), "-200,80");
    EXPECT_FALSE(stack.hasVisualOverflow()) << "an unpositioned child larger than the stack does not clip";

    stack.setAlignment(Alignment::center());
    // Offsets are assigned during layout, so the new alignment needs this second pass: (100 - 30)
    // / 2 = 35 and (100 - 20) / 2 = 40.
    stack.layout({0, 400, 0, 400});
    EXPECT_EQ(describe(child.offset()), "35,40");
}

TEST_F(StackRendererTest, TextDirectionRelayoutsWithoutMovingChildren) {
    FakeModel model = FakeModel().w(100).h(100);
    StackRenderer stack(model, Alignment::topLeft());
    auto& child = stack.addChild(leaf(30, 20), {&m_plain});
    stack.layout({0, 400, 0, 400});
    // The change asks for a new layout, but topLeft names a fixed side and is not mirrored for
    // right-to-left text, so the child stays put.
    stack.setTextDirection(TextDirection::rtl);
    EXPECT_TRUE(stack.needsLayout());
    stack.layout({0, 400, 0, 400});
    EXPECT_EQ(describe(child.offset()), "0,0");
}

TEST_F(StackRendererTest, PaintsInOrderAndClipsOnlyForOverflowingPositionedChild) {
    FakeModel model = FakeModel().w(100).h(50);
    StackRenderer stack(model);
    stack.addChild(leaf(10, 10), {&m_plain});
    auto& moving = stack.addChild(leaf(10, 10), positioned(5, none, none, 5));
    stack.layout({0, 400, 0, 400});
    RecordingPaintContext inside;
    stack.paint(inside, {});
    EXPECT_EQ(inside.events, (std::vector<std::string>{"box 0,0 100x50", "box 0,0 10x10", "box 5,5 10x10"}));

    // Rewrites the distances of a child already in the stack. With left 95 its right edge is at
    // 105, past the width of 100. The constraints below stay as they were, so the new place comes
    // from the changed data alone.
    LayoutBoxChildData{&m_plain, 5.0, std::nullopt, std::nullopt, 95.0}.applyParentData(moving);
    stack.layout({0, 400, 0, 400});
    RecordingPaintContext outside;
    stack.paint(outside, {});
    // The stack's own box is painted ahead of the clip. The clip then surrounds all the children,
    // including the one that fits.
    EXPECT_EQ(outside.events, (std::vector<std::string>{"box 0,0 100x50", "clip 0,0 100x50", "box 0,0 10x10",
                                                        "box 95,5 10x10", "endclip"}));
    EXPECT_EQ(stack.describeApproximatePaintClip(moving), (Rect{0, 0, 100, 50}));
}

TEST_F(StackRendererTest, HitTestTriesLastChildFirstAndStops) {
    FakeModel model = FakeModel().w(100).h(100);
    StackRenderer stack(model);
    auto& under = stack.addChild(leaf(100, 100), {&m_plain});
    auto& over = stack.addChild(leaf(50, 50), {&m_plain});
    stack.layout({0, 400, 0, 400});

    HitTestResult both;
    stack.hitTest(both, {10, 10});
    // Both children cover 10,10. The two entries are the upper child and the stack itself; the
    // lower child is not asked once the upper one is hit.
    ASSERT_EQ(both.path().size(), 2u);
    EXPECT_EQ(both.first(), &over);

    // 70,70 is beyond the upper child's 50 by 50, so the search goes on to the one below.
    HitTestResult underOnly;
    stack.hitTest(underOnly, {70, 70});
    EXPECT_EQ(underOnly.first(), &under);
}

TEST_F(StackRendererTest, IntrinsicSizesAreLargestUnpositionedChild) {
    FakeModel model;
    StackRenderer stack(model);
    stack.addChild(leaf(30, 70), {&m_plain});
    stack.addChild(leaf(60, 20), {&m_plain});
    stack.addChild(leaf(900, 900), positioned(0, none, none, 0));
    // Each axis has its own largest child: 60 from the second and 70 from the first. The
    // positioned 900 by 900 leaf is left out of both.
    EXPECT_EQ(stack.getMinIntrinsicWidth(kInfinity), 60);
    EXPECT_EQ(stack.getMaxIntrinsicHeight(kInfinity), 70);
}

} // namespace
} // namespace vyn::test
