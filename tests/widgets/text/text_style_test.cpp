/*
 * Checks how TextStyles turns loosely given values into text settings: words into roles,
 * alignments, overflow modes and decorations, and an elevation into a shadow. Roles, alignments
 * and overflow modes run from tables that store the expected result beside the word, and the test
 * bodies read their row through GetParam(). Unknown or absent words give a default rather than an
 * error. Alignment, overflow and shadow are also called with a final true, which selects the
 * span's rules; these differ from the text's in a few cases.
 */
#include "widgets/text/text_style.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

// An empty style means that no name was given, which is a separate input from an unknown name even
// though both end at BodyMedium.
struct RoleCase {
    std::optional<QString> style;
    TypeScaleRole role;
};

class TextStyleRoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(TextStyleRoleTest, NamesSelectTheirThemeStyleInAnyCase) {
    EXPECT_EQ(TextStyles::role(GetParam().style), GetParam().role);
}

using R = TypeScaleRole;
// Matching ignores case but takes the whole string: " h1" with its leading space is unknown and
// gives BodyMedium. Several names can share a role, as h1, headline1 and displaylarge do.
INSTANTIATE_TEST_SUITE_P(
    Names, TextStyleRoleTest,
    ::testing::Values(RoleCase{QStringLiteral("h1"), R::DisplayLarge},
                      RoleCase{QStringLiteral("Headline1"), R::DisplayLarge},
                      RoleCase{QStringLiteral("displaylarge"), R::DisplayLarge},
                      RoleCase{QStringLiteral("h2"), R::DisplayMedium},
                      RoleCase{QStringLiteral("DISPLAYSMALL"), R::DisplaySmall},
                      RoleCase{QStringLiteral("h4"), R::HeadlineMedium},
                      RoleCase{QStringLiteral("headline5"), R::HeadlineSmall},
                      RoleCase{QStringLiteral("h6"), R::TitleLarge},
                      RoleCase{QStringLiteral("sub1"), R::TitleMedium},
                      RoleCase{QStringLiteral("subtitle2"), R::TitleSmall},
                      RoleCase{QStringLiteral("bodytext1"), R::BodyLarge},
                      RoleCase{QStringLiteral("b2"), R::BodyMedium},
                      RoleCase{QStringLiteral("Caption"), R::BodySmall},
                      RoleCase{QStringLiteral("bodysmall"), R::BodySmall},
                      RoleCase{QStringLiteral("button"), R::LabelLarge},
                      RoleCase{QStringLiteral("overline"), R::LabelSmall},
                      // No name selects headline large or label medium; unknown and unset are body medium.
                      RoleCase{QStringLiteral("headlinelarge"), R::BodyMedium},
                      RoleCase{QStringLiteral("labelmedium"), R::BodyMedium},
                      RoleCase{QStringLiteral(" h1"), R::BodyMedium}, RoleCase{std::nullopt, R::BodyMedium}),
    ::vyn::test::CaseNames());

// Compares sizes with one another instead of fixing numbers, so the scale can be retuned as long
// as this order holds. The one exact value is the weight of BodyMedium.
TEST(TextStyleTest, TheScaleGrowsFromLabelsToDisplays) {
    EXPECT_GT(TextStyles::scale(R::DisplayLarge).size, TextStyles::scale(R::DisplayMedium).size);
    EXPECT_GT(TextStyles::scale(R::DisplaySmall).size, TextStyles::scale(R::HeadlineMedium).size);
    EXPECT_GT(TextStyles::scale(R::BodyLarge).size, TextStyles::scale(R::BodyMedium).size);
    EXPECT_GT(TextStyles::scale(R::BodyMedium).size, TextStyles::scale(R::BodySmall).size);
    EXPECT_EQ(TextStyles::scale(R::BodyMedium).weight, 400);
    EXPECT_GT(TextStyles::scale(R::TitleMedium).weight, 400);
}

// textAlign is the result for a text, spanAlign the one with the span flag. In the rows below they
// part only on unknown or absent words: "middle" gives Start for the text and Left for the span.
struct WordCase {
    std::optional<QString> word;
    TextAlign textAlign;
    TextAlign spanAlign;
};

class TextAlignTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(TextAlignTest, HalignWordsSelectAnAlignment) {
    EXPECT_EQ(TextStyles::align(GetParam().word), GetParam().textAlign);
    EXPECT_EQ(TextStyles::align(GetParam().word, true), GetParam().spanAlign);
}

INSTANTIATE_TEST_SUITE_P(
    Words, TextAlignTest,
    ::testing::Values(WordCase{QStringLiteral("start"), TextAlign::Left, TextAlign::Left},
                      WordCase{QStringLiteral("Left"), TextAlign::Left, TextAlign::Left},
                      WordCase{QStringLiteral("END"), TextAlign::Right, TextAlign::Right},
                      WordCase{QStringLiteral("right"), TextAlign::Right, TextAlign::Right},
                      WordCase{QStringLiteral("center"), TextAlign::Center, TextAlign::Center},
                      WordCase{QStringLiteral("Justify"), TextAlign::Justify, TextAlign::Justify},
                      WordCase{QStringLiteral("middle"), TextAlign::Start, TextAlign::Left},
                      WordCase{std::nullopt, TextAlign::Start, TextAlign::Left}),
    ::vyn::test::CaseNames());

// Both results are stored because the two rules part on one word below: "ellipsis" gives Ellipsis
// for a text but Visible for a span, while "Ellipses" gives Ellipsis for both.
struct OverflowCase {
    std::optional<QString> word;
    TextOverflowMode text;
    TextOverflowMode span;
};

class TextOverflowTest : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(TextOverflowTest, OverflowWordsOfTheTextAndTheSpan) {
    EXPECT_EQ(TextStyles::overflow(GetParam().word), GetParam().text);
    EXPECT_EQ(TextStyles::overflow(GetParam().word, true), GetParam().span);
}

using O = TextOverflowMode;
INSTANTIATE_TEST_SUITE_P(Words, TextOverflowTest,
                         ::testing::Values(OverflowCase{QStringLiteral("wrap"), O::Visible, O::Visible},
                                           OverflowCase{QStringLiteral("ellipsis"), O::Ellipsis, O::Visible},
                                           OverflowCase{QStringLiteral("Ellipses"), O::Ellipsis, O::Ellipsis},
                                           OverflowCase{QStringLiteral("FADE"), O::Fade, O::Fade},
                                           OverflowCase{QStringLiteral("Clip"), O::Clip, O::Clip},
                                           OverflowCase{QStringLiteral("scroll"), O::Visible, O::Visible},
                                           OverflowCase{std::nullopt, O::Visible, O::Visible}),
                         ::vyn::test::CaseNames());

TEST(TextStyleTest, DecorationWordsInAnyCase) {
    EXPECT_EQ(TextStyles::decoration(QStringLiteral("Underline")), TextDecoration::Underline);
    EXPECT_EQ(TextStyles::decoration(QStringLiteral("STRIKETHROUGH")), TextDecoration::Strikethrough);
    EXPECT_EQ(TextStyles::decoration(QStringLiteral("overline")), TextDecoration::Overline);
    // An unknown word draws no decoration; the word recognised for a line through the text is
    // "strikethrough".
    EXPECT_EQ(TextStyles::decoration(QStringLiteral("linethrough")), TextDecoration::None);
    EXPECT_EQ(TextStyles::decoration(std::nullopt), TextDecoration::None);

    EXPECT_EQ(TextStyles::decorationStyle(QStringLiteral("Dashed")), DecorationStyle::Dashed);
    EXPECT_EQ(TextStyles::decorationStyle(QStringLiteral("dotted")), DecorationStyle::Dotted);
    EXPECT_EQ(TextStyles::decorationStyle(QStringLiteral("DOUBLE")), DecorationStyle::Double);
    EXPECT_EQ(TextStyles::decorationStyle(QStringLiteral("wavy")), DecorationStyle::Wavy);
    // Unknown and absent words fall back to Solid, so "none" yields a solid style here, not an
    // absent one.
    EXPECT_EQ(TextStyles::decorationStyle(QStringLiteral("none")), DecorationStyle::Solid);
    EXPECT_EQ(TextStyles::decorationStyle(std::nullopt), DecorationStyle::Solid);
}

TEST(TextStyleTest, AShadowNeedsAnElevation) {
    constexpr quint32 outline = 0xFF79747E;
    // None unless the elevation is above 0 (the text) or not 0 (the span).
    EXPECT_FALSE(TextStyles::shadow(std::nullopt, std::nullopt, std::nullopt, std::nullopt, outline));
    EXPECT_FALSE(TextStyles::shadow(0.0, std::nullopt, std::nullopt, std::nullopt, outline));
    EXPECT_FALSE(TextStyles::shadow(-3.0, std::nullopt, std::nullopt, std::nullopt, outline));
    EXPECT_FALSE(TextStyles::shadow(0.0, std::nullopt, std::nullopt, std::nullopt, outline, true));
    // The span rules out just 0, so -3 gets past and makes a shadow, whose blur is then raised
    // from -3 to 0. The same elevation without the flag gives none.
    const auto spanShadow = TextStyles::shadow(-3.0, std::nullopt, std::nullopt, std::nullopt, outline, true);
    ASSERT_TRUE(spanShadow);
    EXPECT_EQ(spanShadow->blur, 0) << "a negative blur draws as none";

    // Elevation 4 without a colour: (2, 2), blur 4, the theme colour at 40 %.
    const auto shadow = TextStyles::shadow(4.0, std::nullopt, std::nullopt, std::nullopt, outline);
    ASSERT_TRUE(shadow);
    // 40 % of the alpha 0xFF is 102, or 0x66, while the colour part 79747E stays. The fields are
    // colour, x offset, y offset and blur, and the blur equals the elevation.
    EXPECT_EQ(*shadow, (TextShadow{0x6679747E, 2, 2, 4}));

    // A given colour is used as it is, without the 40 % alpha, and given offsets replace the
    // default 2, negative ones included. The elevation 1.5 again becomes the blur.
    const auto coloured = TextStyles::shadow(1.5, 0xFF112233u, -1.0, 3.0, outline);
    ASSERT_TRUE(coloured);
    EXPECT_EQ(*coloured, (TextShadow{0xFF112233, -1, 3, 1.5}));
}

TEST(TextStyleTest, TheThemeFontIsRobotoWithoutAnApplication) {
    // Nothing in this test sets a font before the call, so it pins the name that themeFont falls
    // back to.
    EXPECT_EQ(TextStyles::themeFont(), QStringLiteral("Roboto"));
}

} // namespace
} // namespace vyn
