/*
 * Lays out whole trees in which renderers are nested inside the same wrappers a view puts around
 * them, to check that sizes, percentages and offsets pass through those wrappers. The helpers
 * build one wrapped box and add it to a parent renderer; the tests keep references to the inner
 * renderers, run layout from the root and then read sizes and global offsets. Models are passed by
 * address and declared before the renderers that use them, so they outlive them.
 */
#include "layout/flex_renderer.h"
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"

#include "layout_fixture.h"

namespace vyn::test {
namespace {

/// A box as its view composes it: inside the layout-builder boundary, the margins around the size
/// limits, around the border, around the clipped background, around the padding, around the renderer.
struct BoxSpec {
    EdgeInsets margins;
    EdgeInsets border;
    EdgeInsets padding;
    BoxConstraints limits;
};

// Builds from the inside out: every step moves the current node into a new wrapper, so the last
// one added is the outermost. The order decides the geometry, since the size limits lie within the
// margins but include border and padding, and the clip lies within the border but includes the
// padding.
template <class Renderer>
std::unique_ptr<RenderLayoutBuilder> boxView(std::unique_ptr<Renderer> renderer, const BoxSpec& spec = {}) {
    std::unique_ptr<RenderBox> node = std::move(renderer);
    node = std::make_unique<RenderPadding>(spec.padding, std::move(node));
    node = std::make_unique<RenderClip>(BorderRadius::circular(4), Clip::antiAlias, std::move(node));
    node = std::make_unique<RenderDecoratedBox>(EdgeInsets{}, true, std::move(node));
    node = std::make_unique<RenderDecoratedBox>(spec.border, true, std::move(node));
    node = std::make_unique<RenderConstrainedBox>(spec.limits, std::move(node));
    node = std::make_unique<RenderPadding>(spec.margins, std::move(node));
    return std::make_unique<RenderLayoutBuilder>(RenderLayoutBuilder::Builder{}, std::move(node));
}

/// Adds `renderer`'s box view to `parent` and answers the renderer.
template <class T> T& addBox(FlexRenderer& parent, std::unique_ptr<T> renderer, const ILayoutModel& model) {
    // The reference is taken before the move. Moving the pointer hands over ownership without
    // relocating the renderer, so the reference stays valid as long as the parent keeps the child.
    T& ref = *renderer;
    parent.addChild(boxView(std::move(renderer)), {&model});
    return ref;
}

class BoxTreeTest : public LayoutTest {};

// Both fixed children are measured first and the expanding body takes what they leave: 300 - 50 -
// 40 = 210. The footer therefore starts at 50 + 210 = 260.
TEST_F(BoxTreeTest, HeaderAndFooterLeaveTheBodyTheRest) {
    FakeModel page = FakeModel().expand(true, true);
    FakeModel header = FakeModel().h(50).expand(true, false);
    FakeModel body = FakeModel().expand(true, true);
    FakeModel footer = FakeModel().h(40).expand(true, false);
    FlexRenderer column(page, Axis::vertical);
    auto& headerRenderer = addBox(column, std::make_unique<FlexRenderer>(header, Axis::horizontal), header);
    auto& bodyRenderer = addBox(column, std::make_unique<FlexRenderer>(body, Axis::vertical), body);
    auto& footerRenderer = addBox(column, std::make_unique<FlexRenderer>(footer, Axis::horizontal), footer);

    column.layout(BoxConstraints::tight({400, 300}));
    EXPECT_EQ(describe(headerRenderer.size()), "400x50");
    EXPECT_EQ(describe(bodyRenderer.size()), "400x210");
    EXPECT_EQ(describe(bodyRenderer.globalOffset()), "0,50");
    EXPECT_EQ(describe(footerRenderer.globalOffset()), "0,260");
}

// The outer row is 400 wide, so the inner box is 200, and the leaf's 50 percent is taken of those
// 200 and not of the row or the screen.
TEST_F(BoxTreeTest, PercentOfPercentTakesTheNearestBoundedBox) {
    FakeModel row = FakeModel().expand(true, false);
    FakeModel half = FakeModel().wp(50);
    FakeModel quarter = FakeModel().wp(50);
    FlexRenderer outer(row, Axis::horizontal);
    auto inner = std::make_unique<FlexRenderer>(half, Axis::horizontal);
    auto& innerLeaf = inner->addChild(leaf(1, 10), {&quarter});
    auto& innerRef = *inner;
    outer.addChild(boxView(std::move(inner)), {&half});
    outer.layout({0, 400, 0, 100});
    EXPECT_EQ(innerRef.size().width, 200);
    EXPECT_EQ(innerLeaf.size().width, 100);
}

// The border has insets at top and bottom but none at the sides, so the two axes give different
// results and a mix-up of them would show.
TEST_F(BoxTreeTest, MarginsBorderAndPaddingInsetTheContent) {
    FakeModel row = FakeModel().expand(true, false), child = FakeModel().w(100).h(60), plain;
    FlexRenderer outer(row, Axis::horizontal);
    auto renderer = std::make_unique<StackRenderer>(child);
    auto& content = renderer->addChild(leaf(10, 10), {&plain});
    auto& stackRef = *renderer;
    outer.addChild(
        boxView(std::move(renderer), {EdgeInsets::all(5), EdgeInsets{0, 1, 0, 1}, EdgeInsets::all(4), {}}),
        {&child});
    outer.layout({0, 400, 0, 100});
    // The row gives the box 100 x 60; margins take 10 each way, the border 2 vertically and the padding 8.
    EXPECT_EQ(describe(stackRef.globalOffset()), "9,10");
    // Across, the offset is 5 margin + 0 border + 4 padding = 9; down, it is 5 + 1 + 4 = 10. The
    // leaf adds nothing because the stack places it at its own origin.
    EXPECT_EQ(describe(content.globalOffset()), "9,10");
    EXPECT_EQ(outer.childAt(0).size().width, 100);
    EXPECT_EQ(describe(stackRef.constraints().biggest()), "82x40");

    RecordingPaintContext paint;
    outer.paint(paint, {});
    // The clip starts inside margin and border, at 0 + 5 and 5 + 1, and measures 100 - 10 by 60 -
    // 10 - 2. The padding is not taken off, so the background reaches under it. Other events may
    // be recorded too, hence the search.
    EXPECT_NE(std::find(paint.events.begin(), paint.events.end(), "clip 5,6 90x48 r4,4,4,4"),
              paint.events.end());
}

TEST_F(BoxTreeTest, SizeLimitsWrapAroundTheBox) {
    FakeModel column = FakeModel().expand(true, true), limited = FakeModel().expand(true, true), plain;
    FlexRenderer outer(column, Axis::vertical);
    auto renderer = std::make_unique<FlexRenderer>(limited, Axis::vertical);
    renderer->addChild(leaf(10, 10), {&plain});
    auto& rendererRef = *renderer;
    // The limit of 120 sits in the constrained box around the renderer, so the renderer sees 120
    // as its maximum height and expands to that instead of the column's 300.
    outer.addChild(boxView(std::move(renderer), {{}, {}, {}, BoxConstraints{0, kInfinity, 0, 120}}),
                   {&limited});
    outer.layout(BoxConstraints::tight({300, 300}));
    EXPECT_EQ(describe(rendererRef.size()), "300x120") << "an expanding box stops at its maximum height";
}

// A card-like column that shrinks to its content, holding a column, between two fixed children of an
// expanding column. A fixed child is measured against the whole extent, so a content column that
// expands takes all of it; one that does not, or one under an unbounded height, takes its own.
TEST_F(BoxTreeTest, ShrinkingBoxIsAsTallAsAColumnItHolds) {
    struct Case {
        const char* name;
        bool innerExpands;
        bool scrolled;
        double cardHeight;
        double nextTop;
    };
    // The title is 20 high, so the next child starts at 20 plus the card height: 20 + 300 = 320,
    // or 20 + 30 = 50.
    const Case cases[] = {
        {"expanding column takes the whole extent", true, false, 300, 320},
        {"column that does not expand keeps its content's height", false, false, 30, 50},
        {"expanding column under an unbounded height takes its content's", true, true, 30, 50},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        FakeModel page = FakeModel().expand(true, true), title = FakeModel().h(20).expand(true, false);
        FakeModel card, inner = FakeModel().expand(false, tc.innerExpands), box = FakeModel().w(50).h(30);
        FakeModel next = FakeModel().h(10).expand(true, false);
        RenderUnboundedHeight scroller(std::make_unique<RenderLayoutBuilder>());
        FlexRenderer plain(page, Axis::vertical);
        // Both roots exist in every pass and `column` refers to the one under test. The cast is
        // valid because the scroller was constructed around a RenderLayoutBuilder just above.
        FlexRenderer& column = tc.scrolled
                                   ? static_cast<RenderLayoutBuilder*>(scroller.child())
                                         ->emplaceChild(std::make_unique<FlexRenderer>(page, Axis::vertical))
                                   : plain;
        column.addChild(leaf(1, 20), {&title});
        auto& cardRenderer = addBox(column, std::make_unique<FlexRenderer>(card, Axis::vertical), card);
        auto& innerRenderer =
            addBox(cardRenderer, std::make_unique<FlexRenderer>(inner, Axis::vertical), inner);
        innerRenderer.addChild(leaf(50, 30), {&box});
        auto& nextLeaf = column.addChild(leaf(1, 10), {&next});

        // Layout has to start at the root of the chosen tree; laying out the column directly would
        // skip the unbounded height the scroller gives it.
        if (tc.scrolled)
            scroller.layout(BoxConstraints::tight({400, 300}));
        else
            plain.layout(BoxConstraints::tight({400, 300}));
        EXPECT_EQ(cardRenderer.size().height, tc.cardHeight);
        EXPECT_EQ(innerRenderer.size().height, tc.cardHeight);
        EXPECT_EQ(cardRenderer.size().width, 50) << "the card is as wide as its content";
        EXPECT_EQ(nextLeaf.globalOffset().dy, tc.nextTop);
        // With the expanding inner column the children need 20 + 300 + 10 = 330 of 300, an
        // overflow of 30. With a card of 30 they need 60 and nothing overflows.
        if (!tc.scrolled)
            EXPECT_DOUBLE_EQ(column.overflow(), std::max(0.0, 20 + tc.cardHeight + 10 - 300));
    }
}

} // namespace
} // namespace vyn::test
