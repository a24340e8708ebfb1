/*
 * Checks how TextParser turns text with inline markers into runs, each a piece of text with the
 * styles that apply to it. The rows compare the runs that matchElements gives for a whole text.
 * Later tests look at single steps: tokenise swaps paired markers for tokens such as ###bol###,
 * extractStyles cuts the text at those tokens, and prepare replaces emoji codes before the markers
 * are read. The last tests cover escapes and the mapping of style names to a RunStyle, where the
 * order of the names counts.
 */
#include "eval/text_parser.h"

#include "helper/s.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vyn {

// GoogleTest finds this by the namespace of the argument, so it stands outside the unnamed
// namespace, while the printer for ParseCase stands inside it with its type.
void PrintTo(const TextValue& run, std::ostream* out) {
    *out << "[" << run.styles.join(QLatin1Char(',')).toStdString() << "] '" << run.text.toStdString() << "'";
}

namespace {

using ::vyn::test::PrintTo;

using Runs = QList<TextValue>;

// The name becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within its group.
struct ParseCase {
    const char* name;
    QString text;
    Runs runs;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << "'" << c.text.toStdString() << "'";
}

class MarkerRunsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MarkerRunsTest, GivesTheRuns) {
    EXPECT_EQ(TextParser::matchElements(GetParam().text), GetParam().runs);
}

const QStringList none;
const QStringList bold{"bold"};
const QStringList italic{"italic"};

// The styles of a run are compared in order, and the order is that of the opening tokens:
// ***both*** gives italic before bold, whereas an italic word inside bold text gives bold first.
// Spaces around the whole text are dropped, but those between runs stay in them.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerRunsTest,
    ::testing::Values(
        ParseCase{"Bold", "**Hello** world", {{bold, "Hello"}, {none, " world"}}},
        ParseCase{"ItalicBetweenSpaces", "a *b* c", {{none, "a "}, {italic, "b"}, {none, " c"}}},
        ParseCase{"Superscript", "x ^2^", {{none, "x "}, {{"superscript"}, "2"}}},
        ParseCase{"Subscript", "H ^^2^^ O", {{none, "H "}, {{"subscript"}, "2"}, {none, " O"}}},
        ParseCase{"Overline", "___a___", {{{"overline"}, "a"}}},
        ParseCase{"Strikethrough", "__a__", {{{"strikethrough"}, "a"}}},
        ParseCase{"Underline", "_a_", {{{"underline"}, "a"}}},
        ParseCase{"Code", "use ```x + y``` here", {{none, "use "}, {{"code"}, "x + y"}, {none, " here"}}},
        ParseCase{"ItalicInsideBold",
                  "**bold *it* more**",
                  {{bold, "bold "}, {{"bold", "italic"}, "it"}, {bold, " more"}}},
        ParseCase{"TripleStarIsBoldThenItalic", "***both***", {{{"italic", "bold"}, "both"}}},
        ParseCase{
            "MarkersRightAfterEachOther", "_a_ **b**", {{{"underline"}, "a"}, {none, " "}, {bold, "b"}}},
        ParseCase{"ClosingBeforeABackslash", "**a**\\nb", {{bold, "a"}, {none, "\\nb"}}},
        ParseCase{"OpeningAfterABackslash", "x\\*y*", {{none, "x\\"}, {italic, "y"}}},
        ParseCase{"UserSpacesTrimmed", "  **a**  ", {{bold, "a"}}},
        ParseCase{"NoMarkers", "plain text", {{none, "plain text"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Markers that must stay in the text as written.
INSTANTIATE_TEST_SUITE_P(
    Unmatched, MarkerRunsTest,
    ::testing::Values(ParseCase{"NoSpaceBeforeOpening", "x^2^", {{none, "x^2^"}}},
                      ParseCase{"LetterAfterClosing", "*a*b", {{none, "*a*b"}}},
                      ParseCase{"DigitAfterClosing", "x ^2^3", {{none, "x ^2^3"}}},
                      ParseCase{"LoneStarBetweenSpaces", "2 * 3 = 6", {{none, "2 * 3 = 6"}}},
                      ParseCase{"UnderscoresInsideAWord", "snake_case_name", {{none, "snake_case_name"}}},
                      ParseCase{"OpeningWithoutClosing", "a **b", {{none, "a **b"}}},
                      ParseCase{"ClosingWithoutOpening", "a** b", {{none, "a** b"}}},
                      ParseCase{"SpaceAfterOpening", "* a*", {{none, "* a*"}}},
                      ParseCase{"NoBreakSpaceBeforeClosing",
                                QString::fromUtf8("*a\u00A0*"),
                                {{none, QString::fromUtf8("*a\u00A0*")}}},
                      ParseCase{"MarkersAroundNothing", "** **", {{none, "** **"}}},
                      ParseCase{"TwoCharacterMarker", "**", {{none, "**"}}},
                      ParseCase{"TwoCharacters", "_a", {{none, "_a"}}},
                      ParseCase{"ShortTextTrimmed", " a", {{none, "a"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Markers are paired by the first opening and the first closing, wherever they are, and a lone token
// switches its style for the rest of the text.
INSTANTIATE_TEST_SUITE_P(
    Pairing, MarkerRunsTest,
    ::testing::Values(
        ParseCase{"ClosingFoundBeforeOpening", "a* *b", {{none, "a"}, {italic, " "}, {none, "b"}}},
        ParseCase{"OneMarkerBothOpeningAndClosing", "#**.", {{none, "#"}, {bold, "."}}},
        ParseCase{"SecondPairAfterFirst", "*a* and *b*", {{italic, "a"}, {none, " and "}, {italic, "b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The word null as the whole text counts as no text, just like an empty one.
INSTANTIATE_TEST_SUITE_P(NoRuns, MarkerRunsTest,
                         ::testing::Values(ParseCase{"Empty", "", {}}, ParseCase{"OneSpace", " ", {}},
                                           ParseCase{"OnlySpaces", "     ", {}},
                                           ParseCase{"NullText", "null", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextParserTest, TokenisesOnlyPairedMarkers) {
    // The third marker has no partner and stays a star. The result also gains a space at each end,
    // while the short text below comes back without any.
    EXPECT_EQ(TextParser::tokenise("**a** b*"), " ###bol###a###bol### b* ");
    EXPECT_EQ(TextParser::tokenise("ab"), "ab");
}

TEST(TextParserTest, PairsTheMarkersOfALongTextAsItPairsThoseOfAShortOne) {
    // Markers side by side, nested and of every kind, each pair closed within the piece.
    const QString piece = QStringLiteral("***a*** ^^b^^ `c` ___d___ __e__ x^2^ _f_ **g** *h* ```i``` #j ");
    const QString once = TextParser::tokenise(piece);
    // Without this check the comparison below could pass on a text in which no marker had been
    // replaced.
    ASSERT_TRUE(once.contains(QStringLiteral("###bol###"))) << once.toStdString();
    // A text of megabytes of them: each marker once moved all the text after it, and the window
    // waited for minutes.
    const int count = 15000;
    // The piece ends in a space, so the first marker of the next copy still has the space it needs
    // before it. The padding that tokenise adds appears once around the whole text, not around
    // each copy, so the expected value strips it from the single result, repeats the rest and adds
    // it again.
    const QString many = TextParser::tokenise(piece.repeated(count));
    // Compared as a flag: a failure must not print megabytes.
    EXPECT_TRUE(many == QLatin1Char(' ') + once.mid(1, once.size() - 2).repeated(count) + QLatin1Char(' '));
}

TEST(TextParserTest, ReadsTokensTypedLiterally) {
    // The tokens are plain text too; a value that holds one switches the style like a marker.
    EXPECT_EQ(TextParser::extractStyles("a###und###b"), (Runs{{none, "a"}, {{"underline"}, "b"}}));
    // Each token toggles its style: code and bold are switched on before x, then the second code
    // token switches code off, which leaves y bold. No empty run appears between the two adjacent
    // tokens.
    EXPECT_EQ(TextParser::extractStyles("###code######bol###x###code###y"),
              (Runs{{{"code", "bold"}, "x"}, {bold, "y"}}));
}

TEST(TextParserTest, PrepareReplacesEmojiCodesFirst) {
    const QString smile = S::emoji("smile");
    // An unknown name would make the expected text below meaningless, so the emoji must exist
    // first.
    ASSERT_FALSE(smile.isEmpty());
    EXPECT_EQ(TextParser::prepare(":smile: **hi**"), (Runs{{none, smile + " "}, {bold, "hi"}}));
    // A single colon starts no emoji code and stays in the text.
    EXPECT_EQ(TextParser::prepare("a: *b*"), (Runs{{none, "a: "}, {italic, "b"}}));
}

// A tab escape becomes four tabs. In the case of two backslashes and an n, only the second
// backslash joins the n, so one backslash stays before the line break; a backslash before another
// letter is left alone.
TEST(TextParserTest, ExpandsLineBreakAndTabEscapes) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"two\\nlines", "two\nlines"}, {"a\\tb", "a\t\t\t\tb"},      {"\\n\\n", "\n\n"}, {"\\\\n", "\\\n"},
        {"\\x and n", "\\x and n"},    {"no escapes", "no escapes"},
    };
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(TextParser::expandEscapes(text), expanded) << text.toStdString();
}

// Later names override earlier ones where they set the same property. There is one decoration, so
// underline followed by overline leaves only the overline. Code sets the weight to 400, so bold
// before it is lost, while bold after it gives 700. Without bold or code the weight stays unset.
TEST(TextParserTest, RunStyleAppliesNamesInOrder) {
    struct Case {
        QStringList styles;
        RunStyle style;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"underline"}, {TextDecoration::Underline}},
        {{"underline", "overline"}, {TextDecoration::Overline}},
        {{"overline", "strikethrough"}, {TextDecoration::Strikethrough}},
        {{"bold"}, {TextDecoration::None, 700}},
        {{"italic"}, {TextDecoration::None, std::nullopt, true}},
        {{"subscript", "superscript"}, {TextDecoration::None, std::nullopt, false, TextScript::Superscript}},
        {{"superscript", "subscript"}, {TextDecoration::None, std::nullopt, false, TextScript::Subscript}},
        {{"bold", "code"}, {TextDecoration::None, 400, false, TextScript::Normal, true}},
        {{"code", "bold"}, {TextDecoration::None, 700, false, TextScript::Normal, true}},
        {{"bold", "italic", "underline"}, {TextDecoration::Underline, 700, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextParser::runStyle(c.styles), c.style) << c.styles.join(',').toStdString();
}

} // namespace
} // namespace vyn
