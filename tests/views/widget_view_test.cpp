// The two wrappers of the view base: size limits and margins.

#include "layout/constraints.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "widgets/widget/widget_view.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

// Checks that the two static wrapping helpers of WidgetView add a render object only when there is
// something to enforce, and otherwise hand back the very object they were given. The limit cases
// run through one parameterised test, each row pairing constraints with the box limits expected
// from them, while margins have a plain test of their own. Both helpers take the leaf by
// unique_ptr, so the tests keep a raw pointer to compare identity after the move.
struct LimitCase {
    const char* name;
    Constraints constraints;
    // None: the view comes back unwrapped.
    std::optional<BoxConstraints> wrapped;
};

Constraints make(std::optional<double> width, std::optional<double> minWidth,
                 std::optional<double> maxHeight) {
    Constraints c;
    c.setWidth(width);
    c.setMinWidth(minWidth);
    c.setMaxHeight(maxHeight);
    return c;
}

class ApplyConstraintsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ApplyConstraintsTest, WrapsOnlyWhenALimitBinds) {
    auto leaf = std::make_unique<RenderLeaf>(Size{10, 10});
    // Taken before the move, which leaves `leaf` null. The address stays valid because the result
    // either is the leaf or holds it as its child.
    RenderBox* original = leaf.get();
    std::unique_ptr<RenderBox> result = WidgetView::applyConstraints(std::move(leaf), GetParam().constraints);
    if (!GetParam().wrapped) {
        EXPECT_EQ(result.get(), original);
        return;
    }
    auto* box = dynamic_cast<RenderConstrainedBox*>(result.get());
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and a wrong type
    // gives null here.
    ASSERT_TRUE(box);
    EXPECT_EQ(box->additionalConstraints(), *GetParam().wrapped);
    EXPECT_EQ(box->child(), original);
}

// A minimum of 0 and an infinite maximum equal an unlimited box, so neither wraps, and a width
// alone does not either. A binding limit fills only its own slot: a maximum height of 200 gives
// width 0 to infinity and height 0 to 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyConstraintsTest,
    ::testing::Values(LimitCase{"Nothing", Constraints{}, std::nullopt},
                      LimitCase{"FixedWidthOnly", make(100, std::nullopt, std::nullopt), std::nullopt},
                      LimitCase{"MinimumWidthZero", make(std::nullopt, 0, std::nullopt), std::nullopt},
                      LimitCase{"MaximumHeight", make(std::nullopt, std::nullopt, 200),
                                BoxConstraints{0, kInfinity, 0, 200}},
                      LimitCase{"MinimumWidth", make(std::nullopt, 30, std::nullopt),
                                BoxConstraints{30, kInfinity, 0, kInfinity}},
                      LimitCase{"InfiniteMaximumIsNone", make(std::nullopt, std::nullopt, kInfinity),
                                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddMarginsTest, AMissingSideCountsZeroAndNoSideLeavesTheView) {
    auto leaf = std::make_unique<RenderLeaf>(Size{10, 10});
    RenderBox* original = leaf.get();
    std::unique_ptr<RenderBox> same =
        WidgetView::addMargins(std::move(leaf), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(same.get(), original);

    std::unique_ptr<RenderBox> padded =
        WidgetView::addMargins(std::move(same), std::nullopt, std::nullopt, std::nullopt, 5.0);
    auto* padding = dynamic_cast<RenderPadding*>(padded.get());
    ASSERT_TRUE(padding);
    // The fourth argument lands in the first inset, and the three absent sides become 0.
    EXPECT_EQ(padding->padding(), (EdgeInsets{5, 0, 0, 0}));
    // Loose limits let the leaf keep its 10 by 10, so the padded size is 10 + 5 = 15 wide and
    // still 10 high.
    padded->layout(BoxConstraints::loose({100, 100}));
    EXPECT_EQ(padded->size(), (Size{15, 10}));
}

} // namespace
} // namespace vyn
