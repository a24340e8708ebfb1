// Which items of a fixed-extent list lie in or near a window, and where the strip puts them.

#include "layout/item_window.h"
#include "layout/render_leaf.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

struct WindowCase {
    int count;
    double extent;
    double offset;
    double viewport;
    double cache;
    ItemRange expected;
};

class ItemWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ItemWindowTest, HoldsTheItemsTheWindowAndItsCacheTouch) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(itemWindow(c.count, c.extent, c.offset, c.viewport, c.cache), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemWindowTest,
                         ::testing::Values(
                             // At the start: rows 0..9 fill 400 of 40 each.
                             WindowCase{100, 40, 0, 400, 0, {0, 10}},
                             // Half a row scrolled: the eleventh shows its top half.
                             WindowCase{100, 40, 20, 400, 0, {0, 11}},
                             // The cache reaches a viewport's half beyond each end, never before the first.
                             WindowCase{100, 40, 400, 400, 200, {5, 25}},
                             WindowCase{100, 40, 0, 400, 200, {0, 15}},
                             // Near the end the window stops at the last item.
                             WindowCase{12, 40, 80, 400, 200, {0, 12}},
                             // 100,000 rows scrolled deep hold as many as at the start.
                             WindowCase{100000, 38, 38 * 50000.0, 380, 0, {50000, 50010}},
                             // Nothing to hold.
                             WindowCase{0, 40, 0, 400, 100, {0, 0}}, WindowCase{10, 0, 0, 400, 100, {0, 0}},
                             WindowCase{10, 40, 0, 0, 0, {0, 0}}),
                         ::vyn::test::CaseNames());

TEST(RenderItemStripTest, PlacesItemsByIndexAndMovesThemWithoutALayout) {
    RenderItemStrip strip(Axis::vertical, 30, 0);
    RenderBox& a = strip.addItem(4, std::make_unique<RenderLeaf>(Size{5, 5}));
    RenderBox& b = strip.addItem(5, std::make_unique<RenderLeaf>(Size{5, 5}));
    strip.layout(BoxConstraints::tight({200, 100}));
    EXPECT_EQ(strip.size(), (Size{200, 100}));
    EXPECT_EQ(a.size(), (Size{200, 30})) << "tight to the extent along, the window across";
    EXPECT_EQ(a.offset().dy, 120);
    EXPECT_EQ(b.offset().dy, 150);
    strip.setScrollOffset(100);
    EXPECT_FALSE(strip.needsLayout());
    EXPECT_EQ(a.offset().dy, 20);
    EXPECT_EQ(b.offset().dy, 50);
    EXPECT_EQ(RenderItemStrip::indexOf(b), 5);
}

} // namespace
} // namespace vyn
