/*
 * Puts boxes that wrap at most one child through layout, painting, hit testing and size queries,
 * and compares the results with exact numbers. Rows of a table run through WrapperLayout, which
 * builds the wrapper, lays it out, then reads its size and the child's place; behaviour that does
 * not fit a row has a test of its own below. Layout has to come before size, offset, paint,
 * baseline or hit test are read, since those depend on its result. Intrinsic sizes are asked of
 * boxes that were never laid out.
 */
#include "layout/render_wrappers.h"

#include "layout_fixture.h"
#include "support/case_names.h"

#include <functional>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// A row holds a factory and not a finished box, because gtest copies its parameters and hands them
// out as const, while a unique_ptr can be neither copied nor moved out of a const row.
struct WrapperCase {
    const char* name;
    std::function<std::unique_ptr<RenderProxyBox>()> make;
    BoxConstraints constraints;
    Size size;
    // The order is x, y, width, height. Rows without a child leave it empty, and the test then
    // never looks at it.
    Placed child; // offset and size of the child, if any
};

class WrapperLayout : public LayoutTest, public ::testing::WithParamInterface<WrapperCase> {};

TEST_P(WrapperLayout, SizesItselfAndPlacesChild) {
    auto node = GetParam().make();
    node->layout(GetParam().constraints);
    EXPECT_EQ(describe(node->size()), describe(GetParam().size));
    // A childless wrapper skips the placement check, so for such a row only the two size checks
    // count.
    if (RenderBox* child = node->child()) {
        EXPECT_EQ((Placed{child->offset().dx, child->offset().dy, child->size().width, child->size().height}),
                  GetParam().child);
    }
    // The size worked out without a layout must equal the laid out one for the same constraints,
    // so a sizing rule that changes in a wrapper has to change in both places.
    EXPECT_EQ(node->getDryLayout(GetParam().constraints), node->size()) << "dry layout agrees";
}

// The arguments are captured by copy, so the returned function can outlive this call and builds a
// new box from the same values each time it runs.
template <class T, class... Args> std::function<std::unique_ptr<RenderProxyBox>()> make(Args... args) {
    return [=] { return std::make_unique<T>(args...); };
}

// Adds the leaf as the last constructor argument, so it fits only types that take their child
// last. Args is deduced, which is why the rows must name the type of a braced value there, while
// the leaf size, whose type is fixed, can be a bare {20, 10}.
template <class T, class... Args>
std::function<std::unique_ptr<RenderProxyBox>()> withLeaf(Size leafSize, Args... args) {
    // The leaf is made inside the lambda, because std::function needs a copyable target and a
    // captured unique_ptr would not be one.
    return [=] { return std::make_unique<T>(args..., std::make_unique<RenderLeaf>(leafSize)); };
}

// The order is minimum width, maximum width, minimum height, maximum height.
const BoxConstraints kLoose{0, 300, 0, 200};
// Minimum equals maximum on both axes, so a wrapper has no choice but 100 by 80.
const BoxConstraints kTight{100, 100, 80, 80};
// No upper limit on either axis, so a box that would fill its room has nothing to fill.
const BoxConstraints kUnbounded{};

// Each row gives name, factory, incoming constraints, expected size and expected child. Insets run
// left, top, right, bottom: in paddingAroundChild the width is 1 + 20 + 3 = 24, the height 2 + 10
// + 4 = 16, and the child sits at 1,2. Under tight constraints the child shrinks instead: 100 - 5
// - 5 = 90 and 80 - 5 - 5 = 70. Centring in 300 by 200 gives (300 - 20) / 2 = 140 and (200 - 10) /
// 2 = 95. Row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapperLayout,
    ::testing::Values(
        WrapperCase{"constrainedLimitsChild",
                    withLeaf<RenderConstrainedBox>({500, 500}, BoxConstraints{0, kInfinity, 0, 150}),
                    kLoose,
                    {300, 150},
                    {0, 0, 300, 150}},
        WrapperCase{"constrainedRaisesChild",
                    withLeaf<RenderConstrainedBox>({5, 5}, BoxConstraints{50, 60, 20, 30}),
                    kLoose,
                    {50, 20},
                    {0, 0, 50, 20}},
        WrapperCase{"constrainedYieldsToTightIncoming",
                    withLeaf<RenderConstrainedBox>({5, 5}, BoxConstraints{0, 50, 0, 50}),
                    kTight,
                    {100, 80},
                    {0, 0, 100, 80}},
        WrapperCase{"placeholderOfFixedSize",
                    make<RenderConstrainedBox>(BoxConstraints::tightFor(20, 16)),
                    kLoose,
                    {20, 16},
                    {}},
        WrapperCase{"placeholderWithinIncoming",
                    make<RenderConstrainedBox>(BoxConstraints::tightFor(500, 16)),
                    kLoose,
                    {300, 16},
                    {}},
        WrapperCase{"paddingAroundChild",
                    withLeaf<RenderPadding>({20, 10}, EdgeInsets{1, 2, 3, 4}),
                    kLoose,
                    {24, 16},
                    {1, 2, 20, 10}},
        WrapperCase{"paddingShrinksTightChild",
                    withLeaf<RenderPadding>({20, 10}, EdgeInsets::all(5)),
                    kTight,
                    {100, 80},
                    {5, 5, 90, 70}},
        WrapperCase{"paddingNegativeCountsZero",
                    withLeaf<RenderPadding>({20, 10}, EdgeInsets{-5, 0, 0, 0}),
                    kLoose,
                    {20, 10},
                    {0, 0, 20, 10}},
        WrapperCase{"paddingWithoutChild", make<RenderPadding>(EdgeInsets{8, 0, 8, 0}), kLoose, {16, 0}, {}},
        WrapperCase{"paddingLargerThanRoom",
                    withLeaf<RenderPadding>({20, 10}, EdgeInsets::all(200)),
                    kLoose,
                    {300, 200},
                    {200, 200, 0, 0}},
        WrapperCase{"alignFillsBoundedAxes",
                    withLeaf<RenderAlign>({20, 10}, Alignment::center(), std::optional<double>{},
                                          std::optional<double>{}),
                    kLoose,
                    {300, 200},
                    {140, 95, 20, 10}},
        WrapperCase{"alignFactorShrinksThatAxis",
                    withLeaf<RenderAlign>({20, 10}, Alignment::bottomRight(), std::optional<double>(1),
                                          std::optional<double>{}),
                    kLoose,
                    {20, 200},
                    {0, 190, 20, 10}},
        WrapperCase{"alignShrinksWhenUnbounded",
                    withLeaf<RenderAlign>({20, 10}, Alignment::center(), std::optional<double>{},
                                          std::optional<double>{}),
                    kUnbounded,
                    {20, 10},
                    {0, 0, 20, 10}},
        WrapperCase{"alignLoosensTightForChild",
                    withLeaf<RenderAlign>({20, 10}, Alignment::topLeft(), std::optional<double>{},
                                          std::optional<double>{}),
                    kTight,
                    {100, 80},
                    {0, 0, 20, 10}},
        WrapperCase{"decoratedInsetByBorder",
                    withLeaf<RenderDecoratedBox>({20, 10}, EdgeInsets{0, 1, 0, 1}, true),
                    kLoose,
                    {20, 12},
                    {0, 1, 20, 10}},
        WrapperCase{"offstageTakesSmallest",
                    withLeaf<RenderOffstage>({20, 10}, true),
                    {5, 300, 7, 200},
                    {5, 7},
                    {0, 0, 20, 10}},
        WrapperCase{"offstageFalseIsItsChild",
                    withLeaf<RenderOffstage>({20, 10}, false),
                    kLoose,
                    {20, 10},
                    {0, 0, 20, 10}},
        WrapperCase{
            "opacityIsItsChild", withLeaf<RenderOpacity>({20, 10}, 0.5), kLoose, {20, 10}, {0, 0, 20, 10}},
        WrapperCase{"clipIsItsChild",
                    withLeaf<RenderClip>({20, 10}, BorderRadius::circular(3), Clip::antiAlias),
                    kLoose,
                    {20, 10},
                    {0, 0, 20, 10}},
        WrapperCase{"layoutBuilderKeepsChildWithin",
                    withLeaf<RenderLayoutBuilder>({500, 10}, RenderLayoutBuilder::Builder{}),
                    kLoose,
                    {300, 10},
                    {0, 0, 300, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

class WrapperTest : public LayoutTest {};

TEST_F(WrapperTest, IntrinsicSizesFollowEachWrappersRule) {
    // Insets are added to the leaf's own extent: 20 + 1 + 3 across and 10 + 2 + 4 down.
    RenderPadding padding(EdgeInsets{1, 2, 3, 4}, leaf(20, 10));
    EXPECT_EQ(padding.getMinIntrinsicWidth(100), 24);
    EXPECT_EQ(padding.getMaxIntrinsicHeight(100), 16);

    // The leaf's width of 20 is raised to the minimum of 30, and its height of 10 is cut to the
    // maximum of 5.
    RenderConstrainedBox limited(BoxConstraints{30, 40, 0, 5}, leaf(20, 10));
    EXPECT_EQ(limited.getMinIntrinsicWidth(kInfinity), 30);
    EXPECT_EQ(limited.getMaxIntrinsicHeight(kInfinity), 5);

    // The width factor doubles 20 to 40. With no height factor the leaf's 10 is passed on as it
    // is.
    RenderAlign align(Alignment::center(), 2.0, std::nullopt, leaf(20, 10));
    EXPECT_EQ(align.getMaxIntrinsicWidth(kInfinity), 40);
    EXPECT_EQ(align.getMaxIntrinsicHeight(kInfinity), 10);

    // An offstage box asks for no room, although its leaf is 20 wide.
    RenderOffstage offstage(true, leaf(20, 10));
    EXPECT_EQ(offstage.getMaxIntrinsicWidth(kInfinity), 0);
}

TEST_F(WrapperTest, BaselinePassesThroughWithChildOffset) {
    // The leaf's baseline lies 8 below its own top, and the top inset moves it down by 6, hence
    // 14.
    RenderPadding padding(EdgeInsets{0, 6, 0, 0}, std::make_unique<RenderLeaf>(Size{20, 10}, 8));
    padding.layout(kLoose);
    EXPECT_EQ(padding.getDistanceToBaseline(), 14);

    RenderOffstage offstage(true, std::make_unique<RenderLeaf>(Size{20, 10}, 8));
    offstage.layout(kLoose);
    // The leaf inside still has a baseline, but an offstage box must not let neighbours align to
    // content that is not shown.
    EXPECT_FALSE(offstage.getDistanceToBaseline());
}

TEST_F(WrapperTest, RoundedClipPaintsOutlineAndMissesCorners) {
    RenderClip clip(BorderRadius::circular(10), Clip::antiAlias, leaf(100, 50));
    clip.layout({0, 100, 0, 50});
    RecordingPaintContext paint;
    // The paint offset moves the recorded shapes only. The wrapper's own box and the leaf's box
    // both fall between the clip and its end.
    clip.paint(paint, {3, 4});
    EXPECT_EQ(paint.events, (std::vector<std::string>{"clip 3,4 100x50 r10,10,10,10", "box 3,4 100x50",
                                                      "box 3,4 100x50", "endclip"}));
    struct Probe {
        Offset at;
        bool hits;
    };
    // Points are in the clip's own coordinates, without the paint offset. Near a corner the
    // distance to the centre of its arc decides. For 3,3 and the centre 10,10 it is about 9.9,
    // just inside the radius of 10; for 1,1 it is about 12.7, outside. At the far corner 98,48 is
    // about 11.3 from 90,40 and misses as well.
    for (const Probe& p : std::vector<Probe>{{{1, 1}, false},
                                             {{98, 48}, false},
                                             {{10, 1}, true},
                                             {{3, 3}, true},
                                             {{50, 25}, true},
                                             {{99, 1}, false}}) {
        HitTestResult result;
        EXPECT_EQ(clip.hitTest(result, p.at), p.hits) << describe(p.at);
    }

    // Without clipping the radius has no effect: 1,1, which missed above, now hits, and no clip is
    // reported for the child.
    RenderClip unclipped(BorderRadius::circular(10), Clip::none, leaf(100, 50));
    unclipped.layout({0, 100, 0, 50});
    HitTestResult corner;
    EXPECT_TRUE(unclipped.hitTest(corner, {1, 1}));
    EXPECT_FALSE(unclipped.describeApproximatePaintClip(*unclipped.child()));
}

TEST_F(WrapperTest, OpacityClampsAndSkipsInvisibleChild) {
    struct Case {
        double opacity;
        std::vector<std::string> events;
    };
    // 1.5 counts as 1, which needs no opacity layer, so both boxes are painted plainly. -1 counts
    // as 0, which leaves the wrapper's own box and drops the child. Only a value in between puts a
    // layer around the child.
    const std::vector<Case> cases{
        {1.5, {"box 0,0 20x10", "box 0,0 20x10"}},
        {0.5, {"box 0,0 20x10", "opacity 0.50", "box 0,0 20x10", "endopacity"}},
        {-1, {"box 0,0 20x10"}},
    };
    for (const Case& tc : cases) {
        RenderOpacity opacity(tc.opacity, leaf(20, 10));
        opacity.layout(kLoose);
        RecordingPaintContext paint;
        opacity.paint(paint, {});
        EXPECT_EQ(paint.events, tc.events) << tc.opacity;
        // Opacity affects painting alone, so even the fully transparent case must still take the
        // hit.
        HitTestResult hit;
        EXPECT_TRUE(opacity.hitTest(hit, {5, 5})) << "still hit at opacity " << tc.opacity;
    }
}

TEST_F(WrapperTest, OffstageLaysOutChildButNeitherPaintsNorHits) {
    auto child = leaf(20, 10);
    // Taken before the move below. Only ownership passes to the wrapper, the leaf stays at its
    // address, so the reference holds as long as the wrapper keeps this child.
    RenderLeaf& inner = *child;
    RenderOffstage offstage(true, std::move(child));
    offstage.layout({0, 300, 0, 200});
    // The hidden child is still laid out, and just once for one layout of its parent.
    EXPECT_EQ(inner.layoutCount(), 1);
    RecordingPaintContext paint;
    offstage.paint(paint, {});
    EXPECT_TRUE(paint.events.empty());
    HitTestResult hit;
    // The point lies within the leaf, which is placed at 0,0, so the miss comes from the box being
    // offstage.
    EXPECT_FALSE(offstage.hitTest(hit, {0, 0}));
}

TEST_F(WrapperTest, DecoratedBoxIsHitAroundItsChild) {
    // The insets put the leaf at 5,5, so the point 1,1 is inside the box but outside its child.
    RenderDecoratedBox decorated(EdgeInsets::all(5), true, leaf(10, 10));
    decorated.layout(kLoose);
    HitTestResult onBorder;
    EXPECT_TRUE(decorated.hitTest(onBorder, {1, 1}));
    // The first entry is the box itself, because no child was hit before it.
    EXPECT_EQ(onBorder.first(), &decorated);

    // With the flag off there is nothing of its own to hit, and the same point falls through.
    RenderDecoratedBox bare(EdgeInsets::all(5), false, leaf(10, 10));
    bare.layout(kLoose);
    HitTestResult miss;
    EXPECT_FALSE(bare.hitTest(miss, {1, 1}));
}

TEST_F(WrapperTest, LayoutBuilderBuildsFromIncomingConstraints) {
    // Declared ahead of the builder, whose callback writes to it by reference.
    std::vector<BoxConstraints> seen;
    // The callback runs inside layout and replaces the child on each run. The second layout passes
    // a maximum width of 100, so the child becomes 100 / 2 = 50 wide and the builder takes that
    // size.
    RenderLayoutBuilder builder([&](RenderLayoutBuilder& self, const BoxConstraints& c) {
        seen.push_back(c);
        self.setChild(leaf(c.maxWidth / 2, 10));
    });
    builder.layout(kLoose);
    builder.layout({0, 100, 0, 100});
    EXPECT_EQ(seen, (std::vector<BoxConstraints>{kLoose, {0, 100, 0, 100}}));
    EXPECT_EQ(describe(builder.size()), "50x10");
    EXPECT_TRUE(builder.isLayoutBuilder());
    EXPECT_FALSE(builder.needsLayout()) << "rebuilding during layout leaves it clean";
}

TEST_F(WrapperTest, GlobalOffsetSumsOffsetsUpToRoot) {
    RenderPadding outer(EdgeInsets{10, 20, 0, 0});
    auto& inner = outer.emplaceChild(std::make_unique<RenderPadding>(EdgeInsets{1, 2, 0, 0}, leaf(5, 5)));
    // Offsets are set during layout, so the sum is right only after it: 10 + 1 across and 20 + 2
    // down.
    outer.layout(kLoose);
    EXPECT_EQ(describe(inner.child()->globalOffset()), "11,22");
}

} // namespace
} // namespace vyn::test
