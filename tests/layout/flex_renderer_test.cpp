/*
 * Checks how a row or column sizes its children, shares out space, aligns, paints and answers
 * queries. Most layout rules sit in one table, whose body builds a renderer, adds leaves with
 * their models, runs layout and compares size, placement and overflow. The separate tests cover
 * what depends on state: layout writes flex and fit into the children's parent data, and the
 * intrinsic measurements read them from there, so their results differ before and after a layout.
 * Percentages without a bounded box above refer to the fixture's 800 x 600 screen.
 */
#include "layout/flex_renderer.h"
#include "layout/render_wrappers.h"

#include "layout_fixture.h"
#include "support/case_names.h"

#include <deque>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// `leaf` is the size the child would like to have. Many rows use 500 along the main axis so that
// the child fills whatever it is offered, which makes its share visible in the result.
struct Child {
    Size leaf;
    FakeModel model;
};

// `placed` lists x, y, width and height relative to the renderer, in the order the children were
// added, even where right-to-left text reverses them on screen. The fields from `overflow` on have
// defaults, so a row spells them out just as far as the last one it needs; a field inserted among
// them would shift the values of existing rows.
struct FlexCase {
    const char* name;
    Axis direction;
    FakeModel box;
    BoxConstraints constraints;
    std::vector<Child> children;
    Size size;
    std::vector<Placed> placed;
    double overflow = 0;
    MainAxisAlignment main = MainAxisAlignment::start;
    CrossAxisAlignment cross = CrossAxisAlignment::start;
    TextDirection text = TextDirection::none;
};

const Axis kRow = Axis::horizontal;
const Axis kColumn = Axis::vertical;
// Expands across but not down, so a row built with it fills a bounded width while its height
// remains that of its tallest child.
FakeModel expanding() {
    return FakeModel().expand(true, false);
}

class FlexLayout : public LayoutTest, public ::testing::WithParamInterface<FlexCase> {};

TEST_P(FlexLayout, SizesAndPlacesChildren) {
    const FlexCase& tc = GetParam();
    FlexRenderer renderer(tc.box, tc.direction, tc.main, tc.cross, tc.text);
    for (const Child& child : tc.children) {
        // The child's model is passed by address. It lives in the test parameter, which outlasts
        // the renderer.
        renderer.addChild(std::make_unique<RenderLeaf>(child.leaf), {&child.model});
    }
    renderer.layout(tc.constraints);

    EXPECT_EQ(describe(renderer.size()), describe(tc.size));
    std::vector<Placed> placed;
    renderer.visitChildren([&](RenderBox& c) {
        placed.push_back({c.offset().dx, c.offset().dy, c.size().width, c.size().height});
    });
    EXPECT_EQ(placed, tc.placed);
    EXPECT_DOUBLE_EQ(renderer.overflow(), tc.overflow);
    // Dry layout computes a size without placing anything, so it has to follow the same rules as
    // the real one. Comparing them in every row catches a rule changed in one path but not in the
    // other.
    EXPECT_EQ(renderer.getDryLayout(tc.constraints), renderer.size()) << "dry layout agrees with layout";
}

// Flex children divide what fixed ones leave: 350 - 50 = 300 over 1 + 2 units gives 100 and 200. A
// share is an upper bound, so a 50 wide leaf stays 50, and with a loose fit the next child starts
// right after it. A model's minimum may exceed the share, as with 80 against 50. For spaceBetween,
// the 200 left over by 50 + 0 + 50 makes two gaps of 100, since the hidden child still counts;
// spaceAround puts half a gap at either end, and spaceEvenly splits 200 into four gaps of 50.
INSTANTIATE_TEST_SUITE_P(
    Table, FlexLayout,
    ::testing::Values(
        FlexCase{"unboundedRowShrinksToChildrenWithoutFlex",
                 kRow,
                 expanding(),
                 {0, kInfinity, 0, 100},
                 {{{30, 10}, FakeModel().flexOf(1)}, {{40, 20}, {}}},
                 {70, 20},
                 {{0, 0, 30, 10}, {30, 0, 40, 20}}},
        FlexCase{"unboundedRowAtLeastItsMinimum",
                 kRow,
                 expanding(),
                 {100, kInfinity, 0, 100},
                 {{{30, 10}, {}}, {{40, 20}, {}}},
                 {100, 20},
                 {{0, 0, 30, 10}, {30, 0, 40, 20}}},
        FlexCase{"flexSharesWhatFixedChildrenLeave",
                 kRow,
                 expanding(),
                 {0, 350, 0, 100},
                 {{{50, 10}, {}}, {{500, 10}, FakeModel().flexOf(1)}, {{500, 10}, FakeModel().flexOf(2)}},
                 {350, 10},
                 {{0, 0, 50, 10}, {50, 0, 100, 10}, {150, 0, 200, 10}}},
        FlexCase{"expandingChildCountsAsFlexOne",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{500, 10}, expanding()}, {{500, 10}, FakeModel().flexOf(2)}},
                 {300, 10},
                 {{0, 0, 100, 10}, {100, 0, 200, 10}}},
        FlexCase{"flexChildNarrowerThanShareLeavesRemaining",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, FakeModel().flexOf(1)}, {{50, 10}, FakeModel().flexOf(1).loose()}},
                 {300, 10},
                 {{200, 0, 50, 10}, {250, 0, 50, 10}},
                 0,
                 MainAxisAlignment::end},
        FlexCase{"looseFitOnlyChangesTheRunningTotal",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, FakeModel().flexOf(1).loose()}, {{500, 10}, FakeModel().flexOf(1)}},
                 {300, 10},
                 {{0, 0, 50, 10}, {50, 0, 150, 10}}},
        FlexCase{"zeroAndNegativeFlexAreFixed",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{40, 10}, FakeModel().flexOf(0)},
                  {{40, 10}, FakeModel().flexOf(-1)},
                  {{500, 10}, FakeModel().flexOf(1)}},
                 {300, 10},
                 {{0, 0, 40, 10}, {40, 0, 40, 10}, {80, 0, 220, 10}}},
        FlexCase{"shrinkingRowGivesNoFlex",
                 kRow,
                 FakeModel(),
                 {0, 300, 0, 100},
                 {{{40, 10}, FakeModel().flexOf(3)}, {{30, 10}, {}}},
                 {70, 10},
                 {{0, 0, 40, 10}, {40, 0, 30, 10}}},
        FlexCase{"wideChildMeasuredAtRowWidthAndOverflows",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{10, 10}, FakeModel().w(500)}, {{50, 10}, {}}},
                 {300, 10},
                 {{0, 0, 300, 10}, {300, 0, 50, 10}},
                 50},
        FlexCase{"invisibleChildTakesNoRoomButCounts",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, {}}, {{50, 10}, FakeModel().hidden()}, {{50, 10}, {}}},
                 {300, 10},
                 {{0, 0, 50, 10}, {150, 0, 0, 0}, {250, 0, 50, 10}},
                 0,
                 MainAxisAlignment::spaceBetween},
        FlexCase{"percentChildOfRowWidth",
                 kRow,
                 expanding(),
                 {0, 400, 0, 100},
                 {{{10, 10}, FakeModel().wp(50)}, {{10, 10}, FakeModel().hp(50)}},
                 {400, 50},
                 {{0, 0, 200, 10}, {200, 0, 10, 50}}},
        FlexCase{"rightToLeftReversesRow",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, {}}, {{60, 10}, {}}},
                 {300, 10},
                 {{250, 0, 50, 10}, {190, 0, 60, 10}},
                 0,
                 MainAxisAlignment::start,
                 CrossAxisAlignment::start,
                 TextDirection::rtl},
        FlexCase{"rightToLeftColumnMovesStartToTheRight",
                 kColumn,
                 FakeModel().expand(true, true),
                 {0, 100, 0, 200},
                 {{{30, 10}, {}}, {{40, 20}, {}}},
                 {100, 200},
                 {{70, 0, 30, 10}, {60, 10, 40, 20}},
                 0,
                 MainAxisAlignment::start,
                 CrossAxisAlignment::start,
                 TextDirection::rtl},
        FlexCase{"rightToLeftColumnEndGoesLeft",
                 kColumn,
                 FakeModel().expand(true, true),
                 {0, 100, 0, 200},
                 {{{30, 10}, {}}},
                 {100, 200},
                 {{0, 0, 30, 10}},
                 0,
                 MainAxisAlignment::start,
                 CrossAxisAlignment::end,
                 TextDirection::rtl},
        FlexCase{"columnShrinksAcrossToWidestChild",
                 kColumn,
                 FakeModel().expand(false, true),
                 {0, 100, 0, 200},
                 {{{30, 10}, {}}, {{40, 20}, {}}},
                 {40, 200},
                 {{5, 0, 30, 10}, {0, 10, 40, 20}},
                 0,
                 MainAxisAlignment::start,
                 CrossAxisAlignment::center},
        FlexCase{"rowCrossEnd",
                 kRow,
                 FakeModel().expand(true, true),
                 {0, 300, 0, 100},
                 {{{50, 20}, {}}},
                 {300, 100},
                 {{0, 80, 50, 20}},
                 0,
                 MainAxisAlignment::start,
                 CrossAxisAlignment::end},
        FlexCase{"mainCenter",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, {}}, {{50, 10}, {}}},
                 {300, 10},
                 {{100, 0, 50, 10}, {150, 0, 50, 10}},
                 0,
                 MainAxisAlignment::center},
        FlexCase{"mainSpaceAround",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, {}}, {{50, 10}, {}}},
                 {300, 10},
                 {{50, 0, 50, 10}, {200, 0, 50, 10}},
                 0,
                 MainAxisAlignment::spaceAround},
        FlexCase{"mainSpaceEvenly",
                 kRow,
                 expanding(),
                 {0, 350, 0, 100},
                 {{{50, 10}, {}}, {{50, 10}, {}}, {{50, 10}, {}}},
                 {350, 10},
                 {{50, 0, 50, 10}, {150, 0, 50, 10}, {250, 0, 50, 10}},
                 0,
                 MainAxisAlignment::spaceEvenly},
        FlexCase{"spaceBetweenWithOneChildStarts",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, {}}},
                 {300, 10},
                 {{0, 0, 50, 10}},
                 0,
                 MainAxisAlignment::spaceBetween},
        FlexCase{"rightToLeftEndAlignmentFromTheLeft",
                 kRow,
                 expanding(),
                 {0, 300, 0, 100},
                 {{{50, 10}, {}}},
                 {300, 10},
                 {{0, 0, 50, 10}},
                 0,
                 MainAxisAlignment::end,
                 CrossAxisAlignment::start,
                 TextDirection::rtl},
        FlexCase{"columnFlexSharesHeight",
                 kColumn,
                 FakeModel().expand(false, true),
                 {0, 100, 0, 90},
                 {{{20, 30}, {}}, {{20, 500}, FakeModel().flexOf(1)}, {{20, 500}, FakeModel().flexOf(1)}},
                 {20, 90},
                 {{0, 0, 20, 30}, {0, 30, 20, 30}, {0, 60, 20, 30}}},
        FlexCase{"childMinimumBeatsItsShare",
                 kRow,
                 expanding(),
                 {0, 100, 0, 100},
                 {{{10, 10}, FakeModel().flexOf(1).minW(80)}, {{10, 10}, FakeModel().flexOf(1)}},
                 {100, 10},
                 {{0, 0, 80, 10}, {80, 0, 10, 10}}},
        FlexCase{"fixedRowWithoutBoxAboveUsesModelWidth",
                 kRow,
                 FakeModel().w(120),
                 {0, 300, 0, 100},
                 {{{10, 10}, {}}},
                 {120, 10},
                 {{0, 0, 10, 10}}},
        FlexCase{"fixedPercentRowWithoutBoxAboveTakesScreen",
                 kRow,
                 FakeModel().wp(25),
                 {0, 300, 0, 100},
                 {{{10, 10}, {}}},
                 {200, 10},
                 {{0, 0, 10, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

class FlexRendererTest : public LayoutTest {};

// A percentage must be applied once. The outer row has already turned 50 percent of 400 into 200
// for its child, so the inner renderer takes those 200 as they are; applying its model again would
// give 100.
TEST_F(FlexRendererTest, FixedWidthFollowsParentRendererButNotOtherWrappers) {
    FakeModel outerModel = expanding();
    FakeModel innerModel = FakeModel().wp(50);
    FlexRenderer outer(outerModel, kRow);
    auto& builder = outer.addChild(std::make_unique<RenderLayoutBuilder>(), {&innerModel});
    auto& innerInRow = builder.emplaceChild(std::make_unique<FlexRenderer>(innerModel, kRow));
    outer.layout({0, 400, 0, 100});
    EXPECT_EQ(innerInRow.size().width, 200) << "the row gave it half of 400";

    // No box renderer stands above this one, so nobody has applied the model yet. The wrapper
    // narrows 400 to 300 and the renderer takes half of that itself.
    RenderConstrainedBox wrapper(BoxConstraints{0, 300, 0, 100});
    auto& builder2 = wrapper.emplaceChild(std::make_unique<RenderLayoutBuilder>());
    auto& innerInWrapper = builder2.emplaceChild(std::make_unique<FlexRenderer>(innerModel, kRow));
    wrapper.layout({0, 400, 0, 100});
    EXPECT_EQ(innerInWrapper.size().width, 150) << "half of what the wrapper allows, from its model again";
}

// A size in the model, absolute or in percent, makes an axis fixed and takes precedence over a
// request to expand. Expanding also needs a bounded maximum: under an infinite height the second
// case falls back to shrinking.
TEST_F(FlexRendererTest, FlexTypesFollowModelAndConstraints) {
    struct Case {
        FakeModel model;
        BoxConstraints c;
        FlexType horizontal;
        FlexType vertical;
    };
    const std::vector<Case> cases{
        {FakeModel().w(10), {}, FlexType::fixed, FlexType::shrinking},
        {FakeModel().expand(true, true), {0, 100, 0, kInfinity}, FlexType::expanding, FlexType::shrinking},
        {FakeModel().expand(false, true).hp(10), {0, 100, 0, 100}, FlexType::shrinking, FlexType::fixed},
        {FakeModel().expand(true, true), {0, 100, 0, 100}, FlexType::expanding, FlexType::expanding},
    };
    for (const Case& tc : cases) {
        FlexRenderer renderer(tc.model);
        renderer.layout(tc.c);
        EXPECT_EQ(renderer.horizontalFlex(), tc.horizontal);
        EXPECT_EQ(renderer.verticalFlex(), tc.vertical);
    }
}

// The renderer copies flex and fit from the model into the parent data during layout. A child
// without flex gets neither value, whereas one with flex but no stated fit is treated as tight.
TEST_F(FlexRendererTest, LayoutWritesFlexAndFitOfEachChild) {
    FakeModel box = expanding(), a = FakeModel().flexOf(2).loose(), b = FakeModel().flexOf(1), c;
    FlexRenderer renderer(box, kRow);
    auto& ca = renderer.addChild(leaf(1, 1), {&a});
    auto& cb = renderer.addChild(leaf(1, 1), {&b});
    auto& cc = renderer.addChild(leaf(1, 1), {&c});
    renderer.layout({0, 100, 0, 100});
    EXPECT_EQ(BoxRenderer::boxData(ca).flex, 2);
    EXPECT_EQ(BoxRenderer::boxData(ca).fit, FlexFit::loose);
    EXPECT_EQ(BoxRenderer::boxData(cb).fit, FlexFit::tight) << "no fit counts as tight";
    EXPECT_FALSE(BoxRenderer::boxData(cc).flex);
    EXPECT_FALSE(BoxRenderer::boxData(cc).fit);

    // The same renderer is laid out again without a width limit. The earlier values must be
    // removed, or later measurements would still treat the child as flexible.
    renderer.layout({0, kInfinity, 0, 100});
    EXPECT_FALSE(BoxRenderer::boxData(ca).flex) << "cleared when the axis may not grow";
    EXPECT_FALSE(BoxRenderer::boxData(ca).fit);
}

TEST_F(FlexRendererTest, IntrinsicWidthsUseFlexOfLastLayout) {
    FakeModel box = expanding(), one = FakeModel().flexOf(1), two = FakeModel().flexOf(2), none;
    FlexRenderer renderer(box, kRow);
    renderer.addChild(leaf(30, 10), {&one});
    renderer.addChild(leaf(40, 10), {&two});
    renderer.addChild(leaf(10, 10), {&none});
    // Flex is read from parent data, which no layout has filled yet, so the widths are simply
    // added: 30 + 40 + 10. Moving this line below the layout would change the answer to 100.
    EXPECT_EQ(renderer.getMinIntrinsicWidth(kInfinity), 80) << "before a layout every child is inflexible";
    renderer.layout({0, 300, 0, 100});
    // The largest measure per flex unit is 30, times 3 units, plus the inflexible 10.
    EXPECT_EQ(renderer.getMinIntrinsicWidth(kInfinity), 100);
    EXPECT_EQ(renderer.getMaxIntrinsicWidth(kInfinity), 100);
}

// Only the second child is flexible, with 40 for its single unit, and the first adds its plain 30,
// giving 70. Across the row the result is the taller of 10 and 25.
TEST_F(FlexRendererTest, NegativeFlexCountsAsInflexibleInIntrinsics) {
    FakeModel box = expanding(), negative = FakeModel().flexOf(-1), one = FakeModel().flexOf(1);
    FlexRenderer renderer(box, kRow);
    renderer.addChild(leaf(30, 10), {&negative});
    renderer.addChild(leaf(40, 25), {&one});
    renderer.layout({0, 300, 0, 100});
    EXPECT_EQ(renderer.getMaxIntrinsicWidth(kInfinity), 70);
    EXPECT_EQ(renderer.getMaxIntrinsicHeight(300), 25) << "the negative child still counts across";
}

// The layout comes first so that the second child is known to be flexible when the heights are
// asked for. The fixed child is 10 high, below both 20 and 40, so the result shows which width the
// flexible child was measured at.
TEST_F(FlexRendererTest, IntrinsicHeightGivesFlexChildrenTheirShareOfWidth) {
    FakeModel box = expanding(), fixed, flexible = FakeModel().flexOf(1);
    FlexRenderer renderer(box, kRow);
    renderer.addChild(leaf(30, 10), {&fixed});
    auto& wrapping = renderer.addChild(leaf(100, 0), {&flexible});
    wrapping.setHeightForWidth([](double w) { return w < 50 ? 40 : 20; });
    renderer.layout({0, 300, 0, 500});
    // 130 wide: the fixed child takes 30, the flexible child gets 100 and is 20 high.
    EXPECT_EQ(renderer.getMinIntrinsicHeight(130), 20);
    EXPECT_EQ(renderer.getMaxIntrinsicHeight(30), 40) << "no width left: the flexible child measures at 0";
}

// The row is 50 high and aligns to the end, so the first child sits at y 10 with its baseline at
// 10 + 30, and the second at y 40 with its baseline at 40 + 8. The third reports no baseline and
// is skipped.
TEST_F(FlexRendererTest, BaselineIsSmallestInRowAndFirstInColumn) {
    FakeModel box = FakeModel().expand(true, true), a, b, c;
    FlexRenderer row(box, kRow, MainAxisAlignment::start, CrossAxisAlignment::end);
    row.addChild(std::make_unique<RenderLeaf>(Size{10, 40}, 30), {&a});
    row.addChild(std::make_unique<RenderLeaf>(Size{10, 10}, 8), {&b});
    row.addChild(leaf(10, 10), {&c});
    row.layout({0, 100, 0, 50});
    EXPECT_EQ(row.getDistanceToBaseline(), 40) << "30 + 10 beats 8 + 40";

    // A column answers with the first child that has a baseline. The leading one has none but
    // still takes 10 of height, so the second yields 10 + 15 = 25 and the third is not used.
    FlexRenderer column(box, kColumn);
    column.addChild(leaf(10, 10), {&c});
    column.addChild(std::make_unique<RenderLeaf>(Size{10, 20}, 15), {&a});
    column.addChild(std::make_unique<RenderLeaf>(Size{10, 10}, 1), {&b});
    column.layout({0, 100, 0, 100});
    EXPECT_EQ(column.getDistanceToBaseline(), 25);

    // Without a baseline in any child the renderer reports none, instead of a number such as 0 or
    // its own height.
    FlexRenderer bare(box, kRow);
    bare.addChild(leaf(10, 10), {&c});
    bare.layout({0, 100, 0, 100});
    EXPECT_FALSE(bare.getDistanceToBaseline());
}

TEST_F(FlexRendererTest, OverflowClipsChildrenWhenPainting) {
    FakeModel box = expanding(), wide = FakeModel().w(80), plain;
    FlexRenderer renderer(box, kRow);
    renderer.addChild(leaf(1, 10), {&wide});
    renderer.addChild(leaf(40, 10), {&plain});

    // The children need 80 + 40 = 120, which just fits, so painting records no clip. The offset
    // 5,5 is added to the renderer and to every child.
    renderer.layout({0, 120, 0, 10});
    RecordingPaintContext fits;
    renderer.paint(fits, {5, 5});
    EXPECT_EQ(fits.events, (std::vector<std::string>{"box 5,5 120x10", "box 5,5 80x10", "box 85,5 40x10"}));
    EXPECT_FALSE(renderer.describeApproximatePaintClip(renderer.childAt(0)));

    // At 90 wide the same children exceed the box by 30. They keep their sizes and positions, and
    // the clip between the renderer's own box and its children hides the excess.
    renderer.layout({0, 90, 0, 10});
    EXPECT_DOUBLE_EQ(renderer.overflow(), 30);
    RecordingPaintContext clipped;
    renderer.paint(clipped, {5, 5});
    EXPECT_EQ(clipped.events, (std::vector<std::string>{"box 5,5 90x10", "clip 5,5 90x10", "box 5,5 80x10",
                                                        "box 85,5 40x10", "endclip"}));
    // The reported clip is in the renderer's own coordinates, so it starts at 0,0 although the
    // painting above was shifted by 5,5.
    EXPECT_EQ(renderer.describeApproximatePaintClip(renderer.childAt(0)), (Rect{0, 0, 90, 10}));

    // With a height of 0 nothing could show through the clip, so the children are skipped
    // altogether and just the renderer's own box is recorded.
    renderer.layout({0, 90, 0, 0});
    RecordingPaintContext empty;
    renderer.paint(empty, {});
    EXPECT_EQ(empty.events, (std::vector<std::string>{"box 0,0 90x0"}))
        << "an empty overflowing box paints none";
}

// The second child covers x 50 to 100, so a pointer at 60,5 is at 10,5 within it. The path runs
// from the deepest target outwards, with the child first and the renderer after it.
TEST_F(FlexRendererTest, HitTestFindsChildUnderPointerOnly) {
    FakeModel box = expanding(), m;
    FlexRenderer renderer(box, kRow);
    auto& first = renderer.addChild(leaf(50, 10), {&m});
    auto& second = renderer.addChild(leaf(50, 10), {&m});
    renderer.layout({0, 200, 0, 10});

    HitTestResult onSecond;
    EXPECT_TRUE(renderer.hitTest(onSecond, {60, 5}));
    ASSERT_EQ(onSecond.path().size(), 2u);
    EXPECT_EQ(onSecond.first(), &second);
    EXPECT_EQ(describe(onSecond.path()[0].localPosition), "10,5");
    EXPECT_EQ(onSecond.path()[1].target, &renderer);

    // x 150 lies inside the 200 wide renderer but past both children. The renderer does not count
    // itself as hit when no child is, so the pointer can reach whatever lies behind.
    HitTestResult onGap;
    EXPECT_FALSE(renderer.hitTest(onGap, {150, 5}));
    EXPECT_TRUE(onGap.isEmpty());
    (void)first;
}

// The row expands to 300 and the 500 wide leaf is held to that. Asking for a dry size must work
// without an earlier layout and must not store its result, so the renderer still has no size
// afterwards.
TEST_F(FlexRendererTest, DryLayoutBeforeFirstLayoutGivesASize) {
    FakeModel box = expanding(), flexible = FakeModel().flexOf(1);
    FlexRenderer renderer(box, kRow);
    renderer.addChild(leaf(500, 10), {&flexible});
    EXPECT_EQ(renderer.getDryLayout({0, 300, 0, 100}), (Size{300, 10}));
    EXPECT_FALSE(renderer.hasSize());
}

// In a centred column, left and right are interchangeable, so the direction has no effect and is
// dropped. It matters for a column aligned to the end, where it picks the side, and for a row
// whatever its cross alignment, because it sets the order of the children.
TEST_F(FlexRendererTest, EffectiveTextDirectionDropsForCentredColumns) {
    EXPECT_EQ(
        FlexRenderer::getEffectiveTextDirection(kColumn, CrossAxisAlignment::center, TextDirection::rtl),
        TextDirection::none);
    EXPECT_EQ(FlexRenderer::getEffectiveTextDirection(kColumn, CrossAxisAlignment::end, TextDirection::rtl),
              TextDirection::rtl);
    EXPECT_EQ(FlexRenderer::getEffectiveTextDirection(kRow, CrossAxisAlignment::center, TextDirection::rtl),
              TextDirection::rtl);
}

// The first layout clears the flag that a new renderer starts with. Setting a direction or text
// direction equal to the current one must leave it clear, so that repeated updates with the same
// settings cost no layout.
TEST_F(FlexRendererTest, ChangedSettingsAskForLayoutOnlyWhenDifferent) {
    FakeModel box;
    FlexRenderer renderer(box, kRow);
    renderer.layout({0, 100, 0, 100});
    renderer.setDirection(kRow);
    renderer.setTextDirection(TextDirection::none);
    EXPECT_FALSE(renderer.needsLayout());
    renderer.setMainAxisAlignment(MainAxisAlignment::end);
    EXPECT_TRUE(renderer.needsLayout());
}

} // namespace
} // namespace vyn::test
