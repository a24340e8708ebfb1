/*
 * Checks the table of named colours, the two readers of colour texts and the values that hold a
 * colour. A colour is a 32-bit number with alpha in the top byte, then red, green and blue.
 * toColor() and toThemeColor() share the names of the table but accept different number forms, and
 * both give an empty optional for a text they cannot read. Color wraps the number in a Value whose
 * printed form toColor() reads back, and ColorObservable turns the texts set on it into such
 * values.
 */
#include "observable/color.h"
#include "observable/observables/color_observable.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace vyn::test {

namespace {

using ::vyn::test::PrintTo;

// Positions are pinned as well as names, so a colour added in the middle shifts the later checks.
// Several of them sit on a border between groups, such as 38 and 39, where the plain names end and
// the shades begin.
TEST(ColorTable, HasTheNamedColoursInOrder) {
    const auto& colors = ColorHelper::colors();
    ASSERT_EQ(colors.size(), 283u);
    EXPECT_EQ(colors[0], std::pair(QStringLiteral("red"), 0xFFF44336u));
    EXPECT_EQ(colors[1], std::pair(QStringLiteral("redaccent"), 0xFFFF5252u));
    EXPECT_EQ(colors[31].first, QStringLiteral("deeporangeaccent"));
    EXPECT_EQ(colors[32], std::pair(QStringLiteral("brown"), 0xFF795548u));
    EXPECT_EQ(colors[38], std::pair(QStringLiteral("transparent"), 0x00000000u));
    EXPECT_EQ(colors[39].first, QStringLiteral("red50"));
    EXPECT_EQ(colors[53].first, QStringLiteral("pink50"));
    EXPECT_EQ(colors[262].first, QStringLiteral("deeporangeaccent700"));
    EXPECT_EQ(colors[263].first, QStringLiteral("brown50"));
    EXPECT_EQ(colors[282], std::pair(QStringLiteral("grey900"), 0xFF212121u));
    std::set<QString> names;
    for (const auto& [name, argb] : colors)
        names.insert(name);
    // The set drops repeated names, so equal sizes mean there were none.
    EXPECT_EQ(names.size(), colors.size()) << "names are unique";
}

TEST(ColorTable, NiceColorsComeFromTheTable) {
    const auto& nice = ColorHelper::niceColors();
    ASSERT_EQ(nice.size(), 20u);
    EXPECT_EQ(nice[0], *ColorHelper::named(QStringLiteral("blue600")));
    EXPECT_EQ(nice[6], *ColorHelper::named(QStringLiteral("lime700")));
    EXPECT_EQ(nice[9], *ColorHelper::named(QStringLiteral("deeporangeaccent")));
    // The same number as "brown" at position 32 of the table.
    EXPECT_EQ(nice[19], 0xFF795548u);
}

// An empty optional means that the reader must refuse the text.
struct ColorCase {
    QString text;
    std::optional<quint32> markup; // ColorHelper::toColor (the colour attribute reader)
    std::optional<quint32> theme;  // ColorHelper::toThemeColor (the theme reader)
};

class ColorForms : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorForms, ReadBothReaders) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(ColorHelper::toColor(c.text), c.markup) << c.text.toStdString();
    EXPECT_EQ(ColorHelper::toThemeColor(c.text), c.theme) << c.text.toStdString();
}

// Names are read in any case. Six digits get full alpha, so "#ff0000" gives 0xFFFF0000, while
// eight bring their own, so "#80ff0000" gives 0x80FF0000. The theme reader goes by length: it
// wants seven or nine characters, which shuts out "0xff0000" with its eight and the longer
// Color(...) forms. The markup reader takes those, even inside MaterialColor(...), but not with a
// parenthesis too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorForms,
    ::testing::Values(
        ColorCase{"red", 0xFFF44336u, 0xFFF44336u}, ColorCase{"Red", 0xFFF44336u, 0xFFF44336u},
        ColorCase{"RED", 0xFFF44336u, 0xFFF44336u},
        // Shade A200 is the accent's primary.
        ColorCase{"redaccent200", 0xFFFF5252u, 0xFFFF5252u}, ColorCase{"blue", 0xFF2196F3u, 0xFF2196F3u},
        ColorCase{"bluegrey", 0xFF607D8Bu, 0xFF607D8Bu}, ColorCase{"grey", 0xFF9E9E9Eu, 0xFF9E9E9Eu},
        ColorCase{"bluegrey100", {}, {}}, ColorCase{"grey100", 0xFFF5F5F5u, 0xFFF5F5F5u},
        ColorCase{"brown100", 0xFFD7CCC8u, 0xFFD7CCC8u}, ColorCase{"blur", 0x1AFFFFFFu, 0x1AFFFFFFu},
        ColorCase{"transparent", 0u, 0u}, ColorCase{"#ff0000", 0xFFFF0000u, 0xFFFF0000u},
        ColorCase{"#FF0000", 0xFFFF0000u, 0xFFFF0000u}, ColorCase{"0xff0000", 0xFFFF0000u, {}},
        ColorCase{"#80ff0000", 0x80FF0000u, 0x80FF0000u}, ColorCase{"0x80ff0000", 0x80FF0000u, {}},
        // The prefixes are case-sensitive.
        ColorCase{"0XFF0000", {}, {}}, ColorCase{"Color(0xffff0000)", 0xFFFF0000u, {}},
        ColorCase{"Color(0xffff0000))", {}, {}}, ColorCase{"Color(0x80FF0000)", 0x80FF0000u, {}},
        ColorCase{"MaterialColor(primary value: Color(0xfff44336))", 0xFFF44336u, {}},
        ColorCase{"MaterialAccentColor(primary value: Color(0xffff5252))", 0xFFFF5252u, {}},
        // The theme reader skips whatever the first of seven or nine characters is.
        ColorCase{"x00ff00", {}, 0xFF00FF00u}, ColorCase{"#gg0000", {}, {}}, ColorCase{"#12345", {}, {}},
        ColorCase{"", {}, {}}, ColorCase{"nocolour", {}, {}}),
    ::vyn::test::CaseNames());

TEST(ColorForms, RandomIsATableColourForTheMarkupReaderOnly) {
    // The reader returns a number and not a name, so the draws are compared with the set of
    // numbers in the table.
    std::set<quint32> table;
    for (const auto& [name, argb] : ColorHelper::colors())
        table.insert(argb);
    std::set<quint32> seen;
    for (int i = 0; i < 50; ++i) {
        const auto c = ColorHelper::toColor(QStringLiteral("Random"));
        ASSERT_TRUE(c);
        EXPECT_TRUE(table.count(*c));
        seen.insert(*c);
    }
    // Fifty draws giving one colour is next to impossible unless the choice is fixed.
    EXPECT_GT(seen.size(), 1u);
    EXPECT_FALSE(ColorHelper::toThemeColor(QStringLiteral("random")));
    // A missing text is accepted and gives no colour, just like an unknown one.
    EXPECT_FALSE(ColorHelper::toThemeColor(std::nullopt));
}

TEST(ColorValue, PrintsAndReadsBack) {
    const Value red = Color::value(0xFFFF0000u);
    EXPECT_EQ(red.object<Color>()->toText(), QStringLiteral("Color(0xffff0000)"));
    // The number is padded to eight digits, so leading zeros survive.
    EXPECT_EQ(Color::value(0x0000000Fu).object<Color>()->toText(), QStringLiteral("Color(0x0000000f)"));
    EXPECT_EQ(ColorHelper::toColor(red.object<Color>()->toText()), 0xFFFF0000u);
    EXPECT_EQ(red, Color::value(0xFFFF0000u));
    // The two differ only in alpha, which therefore counts in the comparison.
    EXPECT_NE(red, Color::value(0xFEFF0000u));
}

TEST(ColorValue, EachValueKeepsItsOwnColourWhateverIsMadeAfterIt) {
    // More colours than the values made recently share, so later ones take the places of earlier ones.
    std::vector<std::pair<quint32, Value>> made;
    for (quint32 i = 0; i < 300; ++i) {
        // The factor is odd, so the low 24 bits differ for each i. From i = 255 the product runs
        // over into the top byte, where all the bits are already set, so alpha stays FF.
        const quint32 argb = 0xFF000000u | (i * 0x010203u);
        made.emplace_back(argb, Color::value(argb));
    }
    // The checks wait until all the values exist, as a value overwritten by a later one would pass
    // if it were checked right after it was made.
    for (const auto& [argb, value] : made) {
        EXPECT_EQ(Color::of(value), argb);
        EXPECT_EQ(value, Color::value(argb));
    }
}

TEST(ColorHelper, LightenMovesLightnessAndKeepsAlpha) {
    // Lightness goes from 0 to 0.5, and half of 255 is 127.5, which rounds to 128 or 0x80.
    EXPECT_EQ(ColorHelper::lighten(0xFF000000u, 0.5), 0xFF808080u);
    // Lightness stops at 1, so white stays white; the next check shows the same at 0, with alpha
    // 0x80 untouched.
    EXPECT_EQ(ColorHelper::lighten(0xFFFFFFFFu, 0.1), 0xFFFFFFFFu);
    EXPECT_EQ(ColorHelper::lighten(0x80FFFFFFu, -1.0), 0x80000000u);
    // Pure red at lightness 0.5 lightened by 0.25 keeps its hue and saturation.
    EXPECT_EQ(ColorHelper::lighten(0xFFFF0000u, 0.25), 0xFFFF8080u);
    // An amount of zero has to give back exactly the same number, with no rounding loss on the
    // way.
    EXPECT_EQ(ColorHelper::lighten(0xFF2196F3u, 0.0), 0xFF2196F3u);
}

TEST(ColorObservable, ConvertsTextsAndRefusesOtherKinds) {
    auto c = ColorObservable::create({}, QStringLiteral("red"));
    EXPECT_EQ(Color::of(c->get()), 0xFFF44336u);
    c->set(5); // refused: the colour stays
    EXPECT_EQ(Color::of(c->get()), 0xFFF44336u);
    c->set(QStringLiteral("#00ff00"));
    EXPECT_EQ(Color::of(c->get()), 0xFF00FF00u);
    // Unlike the number above, a text is always taken: one that names no colour clears the value
    // instead of leaving the old one.
    c->set(QStringLiteral("nocolour"));
    EXPECT_TRUE(c->get().isNone());
    c->set(Color::value(0x11223344u));
    EXPECT_EQ(Color::of(c->get()), 0x11223344u);
}

} // namespace

} // namespace vyn::test
