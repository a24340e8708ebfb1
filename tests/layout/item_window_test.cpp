// Which items of a fixed-extent list lie in or near a window, where the strip puts them, and the lengths
// of items that measure their own: the estimate of those never measured and the correction as they are.

#include "layout/item_extents.h"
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

struct ExtentCase {
    std::vector<std::pair<int, double>> measured;
    int index;
    double offset;
    double extent;
};

class ItemExtentsTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(ItemExtentsTest, OffsetsAddTheMeasuredAndTheMeanForTheRest) {
    const ExtentCase& c = GetParam();
    ItemExtents extents(40);
    for (const auto& [index, extent] : c.measured)
        extents.set(index, extent);
    EXPECT_DOUBLE_EQ(extents.offsetOf(c.index), c.offset);
    EXPECT_DOUBLE_EQ(extents.extentOf(c.index), c.extent);
    // The item that holds its own offset is itself (one of no length gives way to the next).
    if (c.extent > 0)
        EXPECT_EQ(extents.indexAt(c.offset, 1000000), c.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemExtentsTest,
                         ::testing::Values(
                             // Nothing measured: every item counts as the fallback.
                             ExtentCase{{}, 10, 400, 40},
                             // Measured 20, 100 and 60: the mean 60 stands for the others.
                             ExtentCase{{{0, 20}, {1, 100}, {2, 60}}, 2, 120, 60},
                             ExtentCase{{{0, 20}, {1, 100}, {2, 60}}, 5, 300, 60},
                             // Items measured far apart, across blocks of the running sums.
                             ExtentCase{
                                 {{0, 10}, {70, 30}, {5000, 50}}, 5001, 10 + 30 + 50 + 4998 * 30.0, 30},
                             ExtentCase{{{0, 10}, {70, 30}, {5000, 50}}, 5000, 10 + 30 + 4998 * 30.0, 50},
                             // Deep into a hundred thousand items with a few measured at the end.
                             ExtentCase{{{99998, 12}, {99999, 88}}, 99999, 99998 * 50.0 + 12, 88},
                             // An item measured again replaces its length.
                             ExtentCase{{{3, 10}, {3, 70}}, 4, 4 * 70.0, 70}),
                         ::vyn::test::CaseNames());

TEST(ItemExtentsTest, MeasurementsSayWhetherTheyChangedAndClearingKeepsTheMean) {
    ItemExtents extents(48);
    EXPECT_FALSE(extents.set(0, 48)) << "what it counted as already";
    EXPECT_TRUE(extents.set(1, 100));
    EXPECT_FALSE(extents.set(1, 100));
    EXPECT_DOUBLE_EQ(extents.estimate(), 74);
    EXPECT_EQ(extents.indexAt(-5, 10), 0);
    EXPECT_EQ(extents.indexAt(1e12, 10), 9);
    EXPECT_EQ(extents.indexAt(0, 0), -1);
    extents.clear();
    EXPECT_EQ(extents.measuredCount(), 0u);
    EXPECT_DOUBLE_EQ(extents.extentOf(1), 74) << "the mean of what went stands for every item";
}

TEST(RenderItemStripTest, MeasuredItemsLieEndToEndAndTheFirstInTheWindowKeepsItsPlace) {
    ItemExtents extents(50);
    double corrected = -1;
    RenderItemStrip strip(Axis::vertical, extents, 120, false, [&](double wanted) {
        corrected = wanted;
        return wanted;
    });
    // Items 2, 3 and 4 as estimated: the window starts 20 into item 2.
    auto* a = &static_cast<RenderLeaf&>(strip.addItem(2, std::make_unique<RenderLeaf>(Size{5, 50})));
    auto* b = &static_cast<RenderLeaf&>(strip.addItem(3, std::make_unique<RenderLeaf>(Size{5, 50})));
    auto* c = &static_cast<RenderLeaf&>(strip.addItem(4, std::make_unique<RenderLeaf>(Size{5, 50})));
    strip.layout(BoxConstraints::tight({200, 100}));
    EXPECT_EQ(corrected, -1) << "the estimate held";
    EXPECT_EQ(a->size(), (Size{200, 50})) << "as wide as the window, as long as it measures";
    EXPECT_EQ(a->offset().dy, -20);
    // They measure 30, 90 and 10: the mean moves item 2 from 100 to 86.67, and the offset follows it.
    a->setPreferredSize({5, 30});
    b->setPreferredSize({5, 90});
    c->setPreferredSize({5, 10});
    strip.layout(BoxConstraints::tight({200, 100}));
    EXPECT_NEAR(corrected, 2 * 130.0 / 3 + 20, 1e-9);
    EXPECT_NEAR(a->offset().dy, -20, 1e-9) << "the item stays 20 above the window's top";
    EXPECT_NEAR(b->offset().dy, 10, 1e-9);
    EXPECT_NEAR(c->offset().dy, 100, 1e-9) << "no gap and no overlap";
    strip.setScrollOffset(corrected + 30);
    EXPECT_NEAR(b->offset().dy, -20, 1e-9);
}

} // namespace
} // namespace vyn
