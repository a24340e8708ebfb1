/*
 * Lays children out in runs along one axis, where a child that no longer fits the limit starts the
 * next run, and checks sizes, offsets and run numbers. The table drives WrapLayout, which adds the
 * leaves with a plain model, lays the wrap out and reads the results back from the children.
 * Separate tests cover sizes taken from models, intrinsic sizes, the baseline and a child wider
 * than the limit. Offsets and run numbers are results of layout, so they are read only after it.
 */
#include "layout/wrap_renderer.h"

#include "layout_fixture.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// Rows are filled by position, and the members from overflow on have defaults that a row can leave
// off. A new member belongs at the end, or the values of existing rows shift.
struct WrapCase {
    const char* name;
    Axis direction;
    BoxConstraints constraints;
    std::vector<Size> leaves;
    Size size;
    // One entry for each child in the order of leaves, and the same holds for runs.
    std::vector<std::string> offsets;
    std::vector<int> runs;
    bool overflow = false;
    WrapAlignment alignment = WrapAlignment::start;
    WrapAlignment runAlignment = WrapAlignment::start;
    WrapCrossAlignment cross = WrapCrossAlignment::start;
    TextDirection text = TextDirection::none;
};

class WrapLayout : public LayoutTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapLayout, BuildsRunsAndPlacesChildren) {
    const WrapCase& tc = GetParam();
    // Declared before the wrap, because its address is given to each child.
    FakeModel plain;
    WrapRenderer wrap(tc.direction, tc.alignment, tc.cross, tc.runAlignment, tc.text);
    for (const Size& s : tc.leaves) {
        wrap.addChild(std::make_unique<RenderLeaf>(s), {&plain});
    }
    wrap.layout(tc.constraints);
    EXPECT_EQ(describe(wrap.size()), describe(tc.size));
    std::vector<std::string> offsets;
    std::vector<int> runs;
    // Layout stores the run number in the child's own data, so it is collected here together with
    // the offset.
    wrap.visitChildren([&](RenderBox& child) {
        offsets.push_back(describe(child.offset()));
        runs.push_back(BoxRenderer::boxData(child).runIndex);
    });
    EXPECT_EQ(offsets, tc.offsets);
    EXPECT_EQ(runs, tc.runs);
    EXPECT_EQ(wrap.hasVisualOverflow(), tc.overflow);
}

// Width is limited to 100 and height is not, so runs can pile up without causing overflow.
const BoxConstraints kLoose100{0, 100, 0, kInfinity};

// In the first row 40 + 50 = 90 fits in 100, but 30 more would make 120, so the third child starts
// a run at y 20, the height of the first run. For right-to-left text, offsets count from the right
// edge of the 90 wide wrap: 90 - 40 = 50, then 0, then 90 - 30 = 60. Vertical runs of 10 and 20
// give a width of 30, with the first run at 30 - 10 = 20. With spaceBetween the spare 100 - 60 =
// 40 is split into two gaps of 20, giving 0, 40 and 80.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapLayout,
    ::testing::Values(
        WrapCase{"startsNewRunWhenChildDoesNotFit",
                 Axis::horizontal,
                 kLoose100,
                 {{40, 10}, {50, 20}, {30, 10}, {60, 5}},
                 {90, 30},
                 {"0,0", "40,0", "0,20", "30,20"},
                 {0, 0, 1, 1}},
        WrapCase{"unboundedLimitKeepsOneRun",
                 Axis::horizontal,
                 {},
                 {{600, 10}, {700, 20}},
                 {1300, 20},
                 {"0,0", "600,0"},
                 {0, 0}},
        WrapCase{"rightToLeftFillsRunsFromTheRight",
                 Axis::horizontal,
                 kLoose100,
                 {{40, 10}, {50, 10}, {30, 10}},
                 {90, 20},
                 {"50,0", "0,0", "60,10"},
                 {0, 0, 1},
                 false,
                 WrapAlignment::start,
                 WrapAlignment::start,
                 WrapCrossAlignment::start,
                 TextDirection::rtl},
        WrapCase{"verticalRightToLeftPutsFirstRunRight",
                 Axis::vertical,
                 {0, kInfinity, 0, 50},
                 {{10, 30}, {20, 30}},
                 {30, 30},
                 {"20,0", "0,0"},
                 {0, 1},
                 false,
                 WrapAlignment::start,
                 WrapAlignment::start,
                 WrapCrossAlignment::start,
                 TextDirection::rtl},
        WrapCase{"verticalRightToLeftStartHugsRunsRightEdge",
                 Axis::vertical,
                 {0, kInfinity, 0, 70},
                 {{10, 30}, {20, 30}},
                 {20, 60},
                 {"10,0", "0,30"},
                 {0, 0},
                 false,
                 WrapAlignment::start,
                 WrapAlignment::start,
                 WrapCrossAlignment::start,
                 TextDirection::rtl},
        WrapCase{"spaceBetweenSingleChildAtStart",
                 Axis::horizontal,
                 kLoose100,
                 {{40, 10}, {70, 10}},
                 {70, 20},
                 {"0,0", "0,10"},
                 {0, 1},
                 false,
                 WrapAlignment::spaceBetween},
        WrapCase{"spaceBetweenSpreadsARun",
                 Axis::horizontal,
                 kLoose100,
                 {{20, 10}, {20, 10}, {20, 10}, {100, 10}},
                 {100, 20},
                 {"0,0", "40,0", "80,0", "0,10"},
                 {0, 0, 0, 1},
                 false,
                 WrapAlignment::spaceBetween},
        WrapCase{"centreRunInWiderWrap",
                 Axis::horizontal,
                 kLoose100,
                 {{20, 10}, {100, 10}},
                 {100, 20},
                 {"40,0", "0,10"},
                 {0, 1},
                 false,
                 WrapAlignment::center},
        WrapCase{"crossCentreWithinRun",
                 Axis::horizontal,
                 kLoose100,
                 {{60, 10}, {30, 20}},
                 {90, 20},
                 {"0,5", "60,0"},
                 {0, 0},
                 false,
                 WrapAlignment::start,
                 WrapAlignment::start,
                 WrapCrossAlignment::center},
        WrapCase{"crossEndWithinRun",
                 Axis::horizontal,
                 kLoose100,
                 {{30, 10}, {30, 20}},
                 {60, 20},
                 {"0,10", "30,0"},
                 {0, 0},
                 false,
                 WrapAlignment::start,
                 WrapAlignment::start,
                 WrapCrossAlignment::end},
        WrapCase{"noChildrenTakesMinima", Axis::horizontal, {100, 300, 50, 300}, {}, {100, 50}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class WrapRendererTest : public LayoutTest {};

TEST_F(WrapRendererTest, ChildrenSizedFromModelStartingAtWrapConstraints) {
    // The hidden model also asks for 80, which shows that being hidden wins over a set width.
    FakeModel sized = FakeModel().w(80), hidden = FakeModel().w(80).hidden(), plain;
    WrapRenderer wrap(Axis::horizontal);
    auto& a = wrap.addChild(leaf(10, 10), {&sized});
    auto& b = wrap.addChild(leaf(10, 10), {&hidden});
    auto& c = wrap.addChild(leaf(10, 10), {&plain});
    wrap.layout({0, 100, 0, 100});
    EXPECT_EQ(describe(a.size()), "80x10");
    EXPECT_EQ(describe(b.size()), "0x0");
    EXPECT_EQ(describe(c.size()), "10x10");
    // 80 + 0 + 10: the hidden child takes no room in the run.
    EXPECT_EQ(describe(wrap.size()), "90x10");
    // Here all three leaves count with their own 10, the hidden one included, so this size can
    // differ from the laid out one.
    EXPECT_EQ(describe(wrap.getDryLayout({0, 100, 0, 100})), "30x10") << "dry layout ignores the models";

    // The wrap's minima are passed down as well as its maxima, so the 10 by 10 leaf is stretched.
    wrap.layout({100, 100, 40, 40});
    EXPECT_EQ(describe(c.size()), "100x40") << "tight constraints reach every child";
}

TEST_F(WrapRendererTest, IntrinsicSizes) {
    FakeModel plain;
    WrapRenderer horizontal(Axis::horizontal);
    horizontal.addChild(leaf(40, 10), {&plain});
    horizontal.addChild(leaf(70, 30), {&plain});
    // The smallest useful width is that of the widest child, 70; the largest is all children in
    // one run, 40 + 70 = 110.
    EXPECT_EQ(horizontal.getMinIntrinsicWidth(kInfinity), 70);
    EXPECT_EQ(horizontal.getMaxIntrinsicWidth(kInfinity), 110);
    // 110 does not fit in 100, so the heights of two runs add up, 10 + 30. At 200 a single run is
    // enough and the taller child decides.
    EXPECT_EQ(horizontal.getMinIntrinsicHeight(100), 40) << "two runs at width 100";
    EXPECT_EQ(horizontal.getMaxIntrinsicHeight(200), 30);

    WrapRenderer vertical(Axis::vertical);
    vertical.addChild(leaf(40, 10), {&plain});
    vertical.addChild(leaf(70, 30), {&plain});
    EXPECT_EQ(vertical.getMinIntrinsicHeight(kInfinity), 30);
    EXPECT_EQ(vertical.getMaxIntrinsicHeight(kInfinity), 40);
    EXPECT_EQ(vertical.getMinIntrinsicWidth(35), 110) << "two runs at height 35";
    // The heights add up to exactly 40. A run filled to its limit is not broken, so there is one
    // run, as wide as its widest child.
    EXPECT_EQ(vertical.getMaxIntrinsicWidth(40), 70);
}

TEST_F(WrapRendererTest, BaselineIsSmallestChildBaseline) {
    FakeModel plain;
    WrapRenderer wrap(Axis::horizontal);
    // This leaf has no baseline and takes no part in the minimum. It only fills the first run, as
    // 60 + 60 exceeds 100, and so moves the other two down by 10.
    wrap.addChild(leaf(60, 10), {&plain});
    wrap.addChild(std::make_unique<RenderLeaf>(Size{60, 20}, 15), {&plain});
    wrap.addChild(std::make_unique<RenderLeaf>(Size{30, 20}, 12), {&plain});
    wrap.layout({0, 100, 0, kInfinity});
    // The second run starts at 10: 15 + 10 and 12 + 10.
    EXPECT_EQ(wrap.getDistanceToBaseline(), 22);
}

TEST_F(WrapRendererTest, ChildWiderThanLimitSitsAloneAndIsClipped) {
    // A minimum width from the model beats the wrap's limit of 100, which is how a child can
    // become wider than a run may be.
    FakeModel plain, wide = FakeModel().minW(150);
    WrapRenderer wrap(Axis::horizontal);
    wrap.addChild(leaf(60, 10), {&plain});
    auto& big = wrap.addChild(leaf(10, 10), {&wide});
    wrap.addChild(leaf(30, 10), {&plain});
    wrap.layout({0, 100, 0, kInfinity});
    EXPECT_TRUE(wrap.hasVisualOverflow());
    // 60 + 150 does not fit, and after the wide child nothing else does, so each child gets its
    // own run. The wrap itself stays 100 wide.
    EXPECT_EQ(wrap.runs().size(), 3u);
    EXPECT_EQ(BoxRenderer::boxData(big).runIndex, 1);

    RecordingPaintContext paint;
    wrap.paint(paint, {});
    // The clip has the wrap's own size, 100 by 30, and the wide child is still painted at its full
    // 150 inside it.
    EXPECT_EQ(paint.events, (std::vector<std::string>{"box 0,0 100x30", "clip 0,0 100x30", "box 0,0 60x10",
                                                      "box 0,10 150x10", "box 0,20 30x10", "endclip"}));
    HitTestResult hit;
    // 15 falls in the second run, which spans 10 to 20. At x 50 only the widened child can be hit,
    // since its leaf alone would end at 10.
    EXPECT_TRUE(wrap.hitTest(hit, {50, 15}));
    EXPECT_EQ(hit.first(), &big);
}

} // namespace
} // namespace vyn::test
