/*
 * Checks how a layout type, an optional centre flag and two optional words become main and cross
 * axis values, the matching wrap values and one alignment for the box as a whole. A table of named
 * cases runs through a single parameterised test, which builds a WidgetAlignment from the inputs
 * and compares its five results. What a word does depends on the layout: halign drives the main
 * axis of a row but the cross axis of a column, and valign the other one. A separate test covers
 * the enum texts and the word parsers used on their own.
 */
#include "widgets/box/widget_alignment.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using O = std::optional<QString>;

// One row of the table: four inputs followed by three expected results. An empty optional stands
// for an attribute that was not given, which is a different input from an unknown word even where
// both lead to the same result.
struct AlignmentCase {
    // Becomes part of the test's name through the generator below, so it must be unique and made
    // of letters and digits, without blanks.
    const char* name;
    LayoutType layout;
    // Has three states. The table uses empty and false for a box that is not centred, and true for
    // one where the flag fills in for a missing word.
    std::optional<bool> center;
    O halign;
    O valign;
    // Also the expected wrapAlignment, as the cross value is the expected wrapCrossAlignment; a
    // case cannot ask for wrap values that differ from the flex ones.
    MainAxisAlignment main;
    CrossAxisAlignment cross;
    // Keeps to horizontal and vertical whatever the layout is: "end" as halign gives topRight in a
    // row and in a column, though the axis values swap.
    Alignment box;
};

class WidgetAlignmentTest : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(WidgetAlignmentTest, TurnsWordsIntoAlignments) {
    const AlignmentCase& c = GetParam();
    const WidgetAlignment a(c.layout, c.center, c.halign, c.valign);
    EXPECT_EQ(a.mainAxisAlignment, c.main);
    EXPECT_EQ(a.crossAxisAlignment, c.cross);
    EXPECT_EQ(a.wrapAlignment, c.main) << "a wrap takes the flex values";
    EXPECT_EQ(a.wrapCrossAlignment, c.cross);
    EXPECT_EQ(a.alignment, c.box);
}

// Makes the QString for a word; the cases write {} where the attribute is absent.
const QString s(const char* t) {
    return QString::fromLatin1(t);
}

// Words are trimmed and their case ignored, so " End " in a row is the main axis end. Spreading
// words count along the main axis only: "between" across a column falls back to start. For the box
// alignment, "right" with "evenly" in a column gives topLeft, or center once the flag is set,
// while "SpaceAround" with "bottom" in a row keeps the bottom edge as bottomLeft. With the flag
// on, a given word still wins: "top" in a row gives cross start and topCenter. For stack and none
// both axes stay at start, and just the box alignment follows the words.
INSTANTIATE_TEST_SUITE_P(
    Words, WidgetAlignmentTest,
    ::testing::Values(AlignmentCase{"NothingGiven",
                                    LayoutType::column,
                                    {},
                                    {},
                                    {},
                                    MainAxisAlignment::start,
                                    CrossAxisAlignment::start,
                                    Alignment::topLeft()},
                      AlignmentCase{"EndInARowIsTheMainAxisEnd",
                                    LayoutType::row,
                                    {},
                                    s(" End "),
                                    {},
                                    MainAxisAlignment::end,
                                    CrossAxisAlignment::start,
                                    Alignment::topRight()},
                      AlignmentCase{"EndInAColumnIsTheRightEdge",
                                    LayoutType::column,
                                    {},
                                    s("end"),
                                    {},
                                    MainAxisAlignment::start,
                                    CrossAxisAlignment::end,
                                    Alignment::topRight()},
                      AlignmentCase{"BetweenAcrossAColumnIsStart",
                                    LayoutType::column,
                                    {},
                                    s("between"),
                                    s("center"),
                                    MainAxisAlignment::center,
                                    CrossAxisAlignment::start,
                                    Alignment::centerLeft()},
                      AlignmentCase{"CenterFlagCentresBothWays",
                                    LayoutType::column,
                                    true,
                                    {},
                                    {},
                                    MainAxisAlignment::center,
                                    CrossAxisAlignment::center,
                                    Alignment::center()},
                      AlignmentCase{"CenterFlagWithValignTop",
                                    LayoutType::row,
                                    true,
                                    {},
                                    s("top"),
                                    MainAxisAlignment::center,
                                    CrossAxisAlignment::start,
                                    Alignment::topCenter()},
                      AlignmentCase{"EvenlyWithoutCenter",
                                    LayoutType::column,
                                    {},
                                    s("right"),
                                    s("evenly"),
                                    MainAxisAlignment::spaceEvenly,
                                    CrossAxisAlignment::end,
                                    Alignment::topLeft()},
                      AlignmentCase{"EvenlyWithCenterIsCentred", LayoutType::column, true, s("right"),
                                    s("evenly"), MainAxisAlignment::spaceEvenly, CrossAxisAlignment::end,
                                    Alignment::center()},
                      AlignmentCase{"SpaceAroundInARow",
                                    LayoutType::row,
                                    {},
                                    s("SpaceAround"),
                                    s("bottom"),
                                    MainAxisAlignment::spaceAround,
                                    CrossAxisAlignment::end,
                                    Alignment::bottomLeft()},
                      AlignmentCase{"SpaceBetweenInARow", LayoutType::row, false, s("spacebetween"), s("end"),
                                    MainAxisAlignment::spaceBetween, CrossAxisAlignment::end,
                                    Alignment::bottomLeft()},
                      AlignmentCase{"StackKeepsAxesAtStart",
                                    LayoutType::stack,
                                    {},
                                    s("center"),
                                    s("bottom"),
                                    MainAxisAlignment::start,
                                    CrossAxisAlignment::start,
                                    Alignment::bottomCenter()},
                      AlignmentCase{"UnknownWordsFallBack",
                                    LayoutType::row,
                                    {},
                                    s("middle"),
                                    s("up"),
                                    MainAxisAlignment::start,
                                    CrossAxisAlignment::start,
                                    Alignment::topLeft()},
                      AlignmentCase{"StartWordsAndCenter",
                                    LayoutType::none,
                                    {},
                                    s("start"),
                                    s("Center"),
                                    MainAxisAlignment::start,
                                    CrossAxisAlignment::start,
                                    Alignment::centerLeft()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlignmentWords, TextForms) {
    // The text carries the enum's type name before the value, separated by a dot.
    EXPECT_EQ(toString(LayoutType::stack), QStringLiteral("LayoutType.stack"));
    EXPECT_EQ(toString(HorizontalAlignmentType::evenly), QStringLiteral("HorizontalAlignmentType.evenly"));
    EXPECT_EQ(toString(VerticalAlignmentType::top), QStringLiteral("VerticalAlignmentType.top"));
    // Vertically "start" is another word for top, so the parser has no separate value for it here,
    // and capitals make no difference.
    EXPECT_EQ(WidgetAlignment::getVerticalAlignmentType(s("START")), VerticalAlignmentType::top);
    // A missing word gives no type instead of a default; falling back to start is left to the
    // WidgetAlignment constructor.
    EXPECT_EQ(WidgetAlignment::getHorizontalAlignmentType(std::nullopt), std::nullopt);
}

} // namespace
} // namespace vyn
