// The overlay stack: layers over the whole stack, children at fixed places, and children placed by
// what their own layout decided.

#include "layout/overlay_stack.h"
#include "layout/render_leaf.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Covers the three ways to add a child in one stack. Raw pointers are kept because each child's
// ownership moves into the stack.
TEST(OverlayStackTest, LaysEachChildOutByItsOwnRule) {
    RenderOverlayStack stack;
    RenderLeaf* layer = nullptr;
    {
        auto leaf = std::make_unique<RenderLeaf>(Size{10, 10});
        layer = leaf.get();
        stack.addFill(std::move(leaf));
    }
    auto fixed = std::make_unique<RenderLeaf>(Size{10, 10});
    RenderLeaf* at = fixed.get();
    // Left, top, width and height: the leaf asks for 10x10 but is made 100x40.
    stack.addAt(std::move(fixed), {-50, 20, 100, 40});
    auto loose = std::make_unique<RenderLeaf>(Size{70, 30});
    RenderLeaf* placed = loose.get();
    Size seenStack;
    // The first callback gives the child unbounded constraints, so it keeps its 70x30. The second
    // runs once that size is known and returns the offset.
    stack.addPlaced(
        std::move(loose), [](const Size&) { return BoxConstraints{}; },
        [&](const Size& stackSize, const Size& child) {
            seenStack = stackSize;
            // Centred by its own size.
            return Offset{(stackSize.width - child.width) / 2, (stackSize.height - child.height) / 2};
        });

    stack.layout(BoxConstraints::tight({400, 300}));
    EXPECT_EQ(stack.size(), (Size{400, 300}));
    EXPECT_EQ(layer->size(), (Size{400, 300}));
    EXPECT_EQ(layer->offset(), (Offset{0, 0}));
    EXPECT_EQ(at->size(), (Size{100, 40}));
    EXPECT_EQ(at->offset(), (Offset{-50, 20})) << "a child may lie outside";
    EXPECT_EQ(placed->size(), (Size{70, 30}));
    // Centring gives (400 - 70) / 2 = 165 and (300 - 30) / 2 = 135.
    EXPECT_EQ(placed->offset(), (Offset{165, 135}));
    EXPECT_EQ(seenStack, (Size{400, 300}));
}

// A given size holds even beyond the 100x100 offered. Without one, unbounded constraints lead to
// 0x0 rather than an infinite size.
TEST(OverlayStackTest, TakesAFixedSizeWhateverItIsOffered) {
    RenderOverlayStack fixed(Size{430, 360});
    fixed.layout(BoxConstraints::loose({100, 100}));
    EXPECT_EQ(fixed.size(), (Size{430, 360}));
    RenderOverlayStack unbounded;
    unbounded.layout(BoxConstraints{});
    EXPECT_EQ(unbounded.size(), (Size{0, 0}));
}

} // namespace
} // namespace vyn
