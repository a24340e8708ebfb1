/*
 * Checks how a child's layout model turns into constraints, and how percentages find the box they
 * refer to. A table feeds a model and starting constraints to the static lookup, with the child
 * placed in a renderer that has already been laid out, because percentages need the constraints
 * above the child. The other tests build small render trees by hand to cover the fallback to the
 * screen size, the search for a parent across a layout builder, and the parent data written to a
 * child.
 */
#include "layout/box_mixin.h"
#include "layout/flex_renderer.h"
#include "layout/render_wrappers.h"

#include "layout_fixture.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// `start` is what the child would get without a model, and `expected` is what remains after the
// model's sizes, percentages and limits are applied to it.
struct ChildConstraintsCase {
    const char* name;
    FakeModel model;
    BoxConstraints start;
    BoxConstraints expected;
};

class ChildLayoutConstraints : public LayoutTest,
                               public ::testing::WithParamInterface<ChildConstraintsCase> {};

// The child sits in a renderer laid out with 400 x 200, so percentages are of 400 and 200.
TEST_P(ChildLayoutConstraints, FollowTheModel) {
    // This model sets no size of its own, so the percentages in the table come from the
    // constraints passed to layout and not from the 10 x 10 leaf.
    FakeModel boxModel;
    FlexRenderer renderer(boxModel);
    auto& child = renderer.addChild(leaf(10, 10));
    renderer.layout({0, 400, 0, 200});
    const auto c = BoxMixin::getChildLayoutConstraints(GetParam().start, child, GetParam().model);
    EXPECT_EQ(c, GetParam().expected) << c.toString();
}

// In percentMinAndMax, 10 and 50 percent of 400 give widths 40..200, and 10 percent of 200 raises
// the minimum height to 20 while the maximum stays 100. An explicit width is clamped to the
// starting maximum (500 becomes 300), but a minimum width above that maximum raises it (500
// becomes 500..500). Limits cannot widen the starting range, and they leave a tight axis as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ChildLayoutConstraints,
    ::testing::Values(
        ChildConstraintsCase{"noRulesKeepsStart", FakeModel(), {0, 300, 0, 100}, {0, 300, 0, 100}},
        ChildConstraintsCase{
            "widthClampedToMaximum", FakeModel().w(500), {0, 300, 0, 100}, {300, 300, 0, 100}},
        ChildConstraintsCase{
            "minimumAboveMaximumRaisesIt", FakeModel().minW(500), {0, 300, 0, 100}, {500, 500, 0, 100}},
        ChildConstraintsCase{
            "percentWidthOfParentMaximum", FakeModel().wp(25), {0, 300, 0, 100}, {100, 100, 0, 100}},
        ChildConstraintsCase{
            "percentHeightOfParentHeight", FakeModel().hp(10), {0, 300, 0, 100}, {0, 300, 20, 20}},
        ChildConstraintsCase{"percentMinAndMax",
                             FakeModel().minWp(10).maxWp(50).minHp(10),
                             {0, 300, 0, 100},
                             {40, 200, 20, 100}},
        ChildConstraintsCase{
            "limitsOnlyNarrow", FakeModel().minW(5).maxW(900), {10, 300, 0, 100}, {10, 300, 0, 100}},
        ChildConstraintsCase{
            "limitsIgnoredWhenTight", FakeModel().minW(80), {50, 50, 0, 100}, {50, 50, 0, 100}},
        ChildConstraintsCase{
            "invisibleGetsZero", FakeModel().w(50).minH(30).hidden(), {0, 300, 0, 100}, {0, 0, 0, 0}},
        ChildConstraintsCase{"infinitelyWideTakesParentWidth",
                             FakeModel().infinite(true, false),
                             {0, kInfinity, 0, 100},
                             {0, 400, 0, 100}},
        ChildConstraintsCase{"notInfinitelyWideStaysUnbounded",
                             FakeModel(),
                             {0, kInfinity, 0, kInfinity},
                             {0, kInfinity, 0, kInfinity}},
        ChildConstraintsCase{"infinitelyHighTakesParentHeight",
                             FakeModel().infinite(false, true),
                             {0, 300, 0, kInfinity},
                             {0, 300, 0, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

class BoxMixinTest : public LayoutTest {};

// The lookup reads the constraints a node was given, not its size: the outer box received 500 and
// passes on 150. An unbounded height, or a null node, leads to the 800 x 600 screen.
TEST_F(BoxMixinTest, WidthOfStartsAtTheNodeItselfAndFallsBackToTheScreen) {
    FakeModel boxModel;
    RenderConstrainedBox outer(BoxConstraints{0, 150, 0, kInfinity});
    auto& renderer = outer.emplaceChild(std::make_unique<FlexRenderer>(boxModel));
    outer.layout({0, 500, 0, kInfinity});
    EXPECT_EQ(BoxMixin::widthOf(&renderer), 150);
    EXPECT_EQ(BoxMixin::widthOf(&outer), 500);
    EXPECT_EQ(BoxMixin::heightOf(&renderer), 600) << "no bounded height above: the screen's";
    EXPECT_EQ(BoxMixin::widthOf(nullptr), 800);
    // The screen size is shared state, so it is cleared last; the lookups above still need 800 x
    // 600.
    ScreenSize::set({});
    EXPECT_EQ(BoxMixin::heightOf(&renderer), 0) << "screen size not yet known";
}

// Neither axis has a bound anywhere above the child, so 50 percent is taken of the 800 x 600
// screen.
TEST_F(BoxMixinTest, ChildOfUnboundedBoxGetsPercentOfScreen) {
    FakeModel boxModel;
    FakeModel childModel = FakeModel().wp(50).hp(50);
    FlexRenderer renderer(boxModel, Axis::horizontal);
    renderer.addChild(leaf(1, 1), {&childModel});
    renderer.layout({});
    EXPECT_EQ(renderer.childAt(0).size(), (Size{400, 300}));
}

// The search climbs to the nearest layout builder above the node and answers that builder's
// parent. The builder itself has none above it, so its answer is null even though it has a direct
// parent.
TEST_F(BoxMixinTest, ParentOfLooksPastTheFirstLayoutBuilder) {
    FakeModel model;
    RenderPadding root(EdgeInsets{});
    auto& builder = root.emplaceChild(std::make_unique<RenderLayoutBuilder>());
    auto& clip = builder.emplaceChild(std::make_unique<RenderClip>());
    auto& renderer = clip.emplaceChild(std::make_unique<FlexRenderer>(model));
    EXPECT_EQ(BoxMixin::parentOf(renderer), &root);
    EXPECT_EQ(BoxMixin::parentOf(clip), &root);
    EXPECT_EQ(BoxMixin::parentOf(builder), nullptr);
}

TEST_F(BoxMixinTest, ApplyingUnchangedChildDataTriggersNoLayout) {
    FakeModel boxModel, childModel;
    FlexRenderer renderer(boxModel);
    auto& child = renderer.addChild(leaf(10, 10), {&childModel, 1.0});
    renderer.layout({0, 100, 0, 100});
    // The flag must be clear at this point, or the checks below could not tell whether applying
    // the data set it.
    ASSERT_FALSE(renderer.needsLayout());

    EXPECT_FALSE((LayoutBoxChildData{&childModel, 1.0}.applyParentData(child)));
    EXPECT_FALSE(renderer.needsLayout());

    EXPECT_TRUE((LayoutBoxChildData{&childModel, 2.0}.applyParentData(child)));
    EXPECT_TRUE(renderer.needsLayout());
    EXPECT_EQ(BoxRenderer::boxData(child).top(), 2.0);
}

// A padding's child carries parent data of another kind. Applying box data must then report no
// change and must not swap in a BoxData.
TEST_F(BoxMixinTest, ChildDataLeavesOtherParentDataAlone) {
    FakeModel model;
    RenderPadding padding(EdgeInsets{}, leaf(5, 5));
    EXPECT_FALSE((LayoutBoxChildData{&model, 1.0}.applyParentData(*padding.child())));
    EXPECT_EQ(dynamic_cast<BoxData*>(padding.child()->parentData()), nullptr);
}

} // namespace
} // namespace vyn::test
