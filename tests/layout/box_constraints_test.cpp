/*
 * Checks the arithmetic of box constraints, whose four numbers read minimum width, maximum width,
 * minimum height and maximum height. The table rows compute their actual value while the suite is
 * being instantiated, and one parameterized body compares it with the expected value. The plain
 * tests after it cover clamping of sizes, the smallest and biggest size, and the conversion to
 * local constraints.
 */
#include "layout/box_constraints.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

const BoxConstraints kLoose300{0, 300, 0, 200};

struct ConstraintsCase {
    const char* name;
    BoxConstraints actual;
    BoxConstraints expected;
};

class BoxConstraintsOps : public ::testing::TestWithParam<ConstraintsCase> {};

TEST_P(BoxConstraintsOps, GivesExpected) {
    EXPECT_EQ(GetParam().actual, GetParam().expected) << GetParam().actual.toString();
}

// Deflating takes the sum of two opposite insets off both the minimum and the maximum: {10, 5, 10,
// 5} removes 20 across and 10 down, so widths 50..300 become 30..280. Results stop at 0 and an
// infinite maximum stays infinite.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxConstraintsOps,
    ::testing::Values(
        ConstraintsCase{"deflateShrinksBothEnds",
                        BoxConstraints{50, 300, 10, 200}.deflate({10, 5, 10, 5}),
                        {30, 280, 0, 190}},
        ConstraintsCase{
            "deflateNeverBelowZero", BoxConstraints{0, 15, 0, 4}.deflate(EdgeInsets::all(10)), {0, 0, 0, 0}},
        ConstraintsCase{"deflateKeepsUnbounded", BoxConstraints{}.deflate(EdgeInsets::all(10)), {}},
        ConstraintsCase{"enforceClampsIntoOuter",
                        BoxConstraints{0, 500, 100, 150}.enforce(kLoose300),
                        {0, 300, 100, 150}},
        ConstraintsCase{"enforceUnderTightIsTight",
                        BoxConstraints{0, 50, 0, 50}.enforce({100, 100, 80, 80}),
                        {100, 100, 80, 80}},
        ConstraintsCase{"tightenClampsWidth", kLoose300.tighten(500, std::nullopt), {300, 300, 0, 200}},
        ConstraintsCase{"tightenHeightOnly", kLoose300.tighten(std::nullopt, 20), {0, 300, 20, 20}},
        ConstraintsCase{
            "normalizeRaisesMaximum", BoxConstraints{500, 300, -4, 10}.normalize(), {500, 500, 0, 10}},
        ConstraintsCase{"loosenDropsMinima", BoxConstraints{10, 20, 30, 40}.loosen(), {0, 20, 0, 40}},
        ConstraintsCase{"tightForOneSide", BoxConstraints::tightFor(std::nullopt, 7), {0, kInfinity, 7, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxConstraints, ConstrainKeepsSizesWithinAndMinimumWinsWhenCrossed) {
    EXPECT_EQ(kLoose300.constrain({500, -5}), (Size{300, 0}));
    // The minimum 40 lies above the maximum 30 here, and the minimum wins: 35 becomes 40, not 30.
    EXPECT_EQ((BoxConstraints{40, 30, 0, 0}.constrainWidth(35)), 40);
    EXPECT_EQ(kLoose300.smallest(), (Size{0, 0}));
    EXPECT_EQ(kLoose300.biggest(), (Size{300, 200}));
    EXPECT_TRUE((BoxConstraints{}.biggest().width == kInfinity));
}

TEST(BoxConstraints, LocalConstraintsCarryTheSameValues) {
    const auto local = LocalBoxConstraints::from({1, 2, 3, 4});
    EXPECT_EQ(static_cast<const BoxConstraints&>(local), (BoxConstraints{1, 2, 3, 4}));
}

} // namespace
} // namespace vyn
