/*
 * Checks the optional size limits a model can carry: which stored values the getters report, and
 * which limits count as restricting growth or shrinking on each axis. The predicate table is
 * filled through the setters, and a single parameterized body asks every question of each row.
 */
#include "layout/constraints.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Zero is a real limit and is reported, while a negative or infinite value reads as if nothing had
// been set. Negative infinity falls under the same rule.
TEST(Constraints, GettersHideAbsentInfiniteAndNegativeValues) {
    Constraints c;
    EXPECT_FALSE(c.width());
    c.setWidth(0);
    EXPECT_EQ(c.width(), 0.0);
    c.setWidth(-5);
    EXPECT_FALSE(c.width());
    c.setMaxHeight(kInf);
    EXPECT_FALSE(c.maxHeight());
    c.setMinHeight(-kInf);
    EXPECT_FALSE(c.minHeight());
    c.setMinWidth(12.5);
    EXPECT_EQ(c.minWidth(), 12.5);
}

struct PredicateCase {
    const char* name;
    Constraints constraints;
    bool horizontalExpansion, horizontalContraction, verticalExpansion, verticalContraction, notEmpty;
};

// Lets a table row hold constraints that are built by calling setters. The lambdas passed in
// capture nothing, which is what allows them to convert to a plain function pointer.
Constraints make(void (*fill)(Constraints&)) {
    Constraints c;
    fill(c);
    return c;
}

class ConstraintsPredicates : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(ConstraintsPredicates, Answer) {
    const auto& tc = GetParam();
    const Constraints& c = tc.constraints;
    EXPECT_EQ(c.hasHorizontalExpansionConstraints(), tc.horizontalExpansion);
    EXPECT_EQ(c.hasHorizontalContractionConstraints(), tc.horizontalContraction);
    // The combined answers are derived from the columns instead of being listed, so a row cannot
    // contradict itself.
    EXPECT_EQ(c.hasHorizontalConstraints(), tc.horizontalExpansion || tc.horizontalContraction);
    EXPECT_EQ(c.hasVerticalExpansionConstraints(), tc.verticalExpansion);
    EXPECT_EQ(c.hasVerticalContractionConstraints(), tc.verticalContraction);
    EXPECT_EQ(c.hasVerticalConstraints(), tc.verticalExpansion || tc.verticalContraction);
    EXPECT_EQ(c.isNotEmpty(), tc.notEmpty);
    EXPECT_EQ(c.isEmpty(), !tc.notEmpty);
}

// A maximum limits expansion, a minimum limits contraction, and a fixed width does both. An
// infinite maximum leaves the constraints empty, whereas a minimum of 0 already makes them
// non-empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstraintsPredicates,
    ::testing::Values(PredicateCase{"new", Constraints{}, false, false, false, false, false},
                      PredicateCase{"onlyInfiniteMaxWidth", make([](Constraints& c) { c.setMaxWidth(kInf); }),
                                    false, false, false, false, false},
                      PredicateCase{"onlyZeroMinHeight", make([](Constraints& c) { c.setMinHeight(0); }),
                                    false, false, false, true, true},
                      PredicateCase{"widthLimitsBothWays", make([](Constraints& c) { c.setWidth(100); }),
                                    true, true, false, false, true},
                      PredicateCase{"maxHeightLimitsGrowth",
                                    make([](Constraints& c) { c.setMaxHeight(200); }), false, false, true,
                                    false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn
