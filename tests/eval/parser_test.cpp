/*
 * Parses expression texts with Expression::tryParse and inspects the resulting trees without
 * evaluating them. A null ExprPtr means that the text was rejected, and an optional error string
 * tells malformed numbers and excessive depth from a plain mismatch. Rows check that printing a
 * tree gives a fixed form that parses again, and the later tests look at rejected texts, literal
 * values, node shapes, equality and depth limits. Several odd results are part of the grammar,
 * above all where spaces may stand and how loosely ^ binds.
 */
#include "eval/expressions.h"
#include "eval/parser.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

// The printed text is the normal form, not the input: spaces around binary operators go away,
// while ?:, lists, maps and arguments get fixed spacing.
struct PrintCase {
    const char* text;
    const char* printed;
};

class ParsePrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(ParsePrintTest, ParsesAndPrints) {
    const auto& c = GetParam();
    const ExprPtr e = Expression::tryParse(QString::fromUtf8(c.text));
    // This has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e->toString(), QString::fromUtf8(c.printed)) << c.text;
    // The printed form parses back to a tree that prints the same.
    const ExprPtr again = Expression::tryParse(e->toString());
    ASSERT_TRUE(again) << e->toString().toStdString();
    EXPECT_EQ(again->toString(), e->toString());
}

// Parentheses are printed only where the tree needs them. Since ^ binds more loosely than +, 2+3^2
// means (2+3)^2 and prints bare, while 2+(3^2) must keep its pair. A repeated map key keeps the
// last value, and the no-break and ideographic spaces count as spaces.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParsePrintTest,
    ::testing::Values(
        PrintCase{"1 + 2 * 3", "1+2*3"}, PrintCase{"(1+2)*3", "(1+2)*3"}, PrintCase{"1-(2-3)", "1-(2-3)"},
        PrintCase{"8-2-1", "8-2-1"}, PrintCase{"2^3^2", "2^3^2"}, PrintCase{"2^(3^2)", "2^(3^2)"},
        PrintCase{"2+3^2", "2+3^2"}, PrintCase{"2+(3^2)", "2+(3^2)"}, PrintCase{"-(a+b)", "-(a+b)"},
        PrintCase{"-2^2", "-2^2"}, PrintCase{"!a==b", "!a==b"}, PrintCase{"!(a==b)", "!(a==b)"},
        PrintCase{"a<<2", "a<<2"}, PrintCase{"a>>2", "a>>2"}, PrintCase{"a<=2", "a<=2"},
        PrintCase{"a ?? b || c && d | e ^ f & g == h < i << j + k * l", "a??b||c&&d|e^f&g==h<i<<j+k*l"},
        PrintCase{"f(1, 2)", "f(1, 2)"}, PrintCase{"x.y(1)", "x.y(1)"}, PrintCase{"(a+b).c", "(a+b).c"},
        PrintCase{"a?b:c", "a ? b : c"}, PrintCase{"a ? b : c", "a ? b : c"},
        PrintCase{"a ?? b ? c : d", "a??b ? c : d"}, PrintCase{"a ? b : c ? d : e", "a ? b : c ? d : e"},
        PrintCase{"(a ? b : c) ? d : e", "(a ? b : c) ? d : e"},
        PrintCase{"(a ? b : c) + 1", "(a ? b : c)+1"}, PrintCase{"('abc')[0]", "('abc')[0]"},
        PrintCase{"(-a).b", "(-a).b"}, PrintCase{"- -a", "--a"}, PrintCase{"a - -b", "a--b"},
        PrintCase{"'it\\'s'", "'it\\'s'"}, PrintCase{"\"a\\nb\"", "\"a\\nb\""}, PrintCase{"[1,2]", "[1, 2]"},
        PrintCase{" [ 1 , 2 ] ", "[1, 2]"}, PrintCase{"{'a': 1, 'a': 2}", "{'a': 2}"},
        PrintCase{"{'a':1,'b':[x]}", "{'a': 1, 'b': [x]}"}, PrintCase{"[1] ", "[1]"}, PrintCase{" -1", "-1"},
        PrintCase{"a.b.c(d)[e]", "a.b.c(d)[e]"}, PrintCase{"f()", "f()"}, PrintCase{"f()(1)", "f()(1)"},
        PrintCase{"True", "True"}, PrintCase{"___V1 + $x_1", "___V1+$x_1"}, PrintCase{"this.x", "this.x"},
        PrintCase{"1.5", "1.5"}, PrintCase{".5", ".5"}, PrintCase{"15e3", "15e3"}, PrintCase{"0x10", "0x10"},
        PrintCase{"a\u00A0+\u3000b", "a+b"}, PrintCase{"( 1 + 2 )", "1+2"}, PrintCase{"f(-1)", "f(-1)"}),
    ::vyn::test::CaseNames());

// Many of these have an accepted neighbour among the rows above: " 1" fails but " -1" parses,
// 'abc'[0] fails but ('abc')[0] parses, and 1.5e3 fails but 15e3 parses. Names that merely begin
// with true, null or this are refused too. Making the parser more lenient about spaces or numbers
// would therefore break this test.
TEST(ParserTest, RejectsTextsOutsideTheGrammar) {
    const char* const failures[] = {
        "",         "   ",   "1 + 2 ",  " 1",       "f( 1)",   "f (1)",    "f(1 )",     "f(1,)",
        "a =b",     "a = b", "'it''s'", "'a\\\\b'", "'a\\qb'", "'abc'[0]", "trueValue", "nullable",
        "thisOne",  "1.5e3", "1.",      "a.",       "a[",      "(1",       "[1,]",      "{'a'}",
        "{'a':1,}", "a ? b", "a ? b :", "1 2",      "a..b",    "a.1",      "'open",     "1e",
        "0xff",     "a ! b", "a.(b)",   "@",        "[1, 2",   "f(1)(",    "a === b",   "\"x'",
    };
    for (const char* text : failures)
        EXPECT_FALSE(Expression::tryParse(QString::fromUtf8(text))) << text;
}

TEST(ParserTest, NumericLiteralsThatAreNoNumbersRaiseFormatErrors) {
    // These are taken for numbers first and fail on conversion. The last has 20 hex digits, or 80
    // bits, too many for an integer; a decimal literal that is too large becomes a double instead,
    // as 99999999999999999999 does in the next test.
    for (const char* text : {".", "1 + .", "1x5", "00x5", "(.)", "0x99999999999999999999"}) {
        // A fresh string for each text keeps an earlier message from passing for a new one.
        QString error;
        EXPECT_FALSE(Expression::tryParse(QString::fromUtf8(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    QString error;
    EXPECT_FALSE(Expression::tryParse(QStringLiteral("1 +"), &error));
    EXPECT_TRUE(error.isEmpty()) << "a plain mismatch is no format error";
}

// Leading zeros do not mean octal, so 007 is 7. The largest qint64 stays an integer, larger
// decimals become doubles, and 1e400 exceeds the range of a double and becomes infinity.
TEST(ParserTest, LiteralValues) {
    struct Case {
        const char* text;
        Value value;
    };
    const Case cases[] = {
        {"1.5", Value(1.5)},
        {".5", Value(0.5)},
        {"15e3", Value(15000.0)},
        {"0x10", Value(qint64(16))},
        {"007", Value(qint64(7))},
        {"99999999999999999999", Value(1e20)},
        {"9223372036854775807", Value(qint64(9223372036854775807))},
        {"'it\\'s'", Value("it's")},
        {"'\\n\\r\\t\\b\\f\\v\\\"'", Value(QStringLiteral("\n\r\t\b\f\v\""))},
        {"'a\nb'", Value("a\nb")},
        {"true", Value(true)},
        {"false", Value(false)},
        {"null", Value()},
        {"1e400", Value(std::numeric_limits<double>::infinity())},
    };
    for (const auto& c : cases) {
        const ExprPtr e = Expression::tryParse(QString::fromUtf8(c.text));
        ASSERT_TRUE(e) << c.text;
        // The static_cast below is valid only for a literal node, so a wrong kind must end the
        // test here.
        ASSERT_EQ(e->kind(), Expression::Kind::Literal) << c.text;
        const auto& lit = static_cast<const Literal&>(*e);
        // The kind is checked separately because numbers of different kinds can be equal, as 2 and
        // 2.0 are in NodeEquality.
        EXPECT_EQ(lit.value().kind(), c.value.kind()) << c.text;
        EXPECT_TRUE(lit.value() == c.value) << c.text;
        // The literal keeps its source spelling next to its value, which is why 0x10 prints as
        // 0x10 and not as 16.
        EXPECT_EQ(lit.raw(), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(ParserTest, TreeShapeFollowsPrecedenceAndAssociativity) {
    // The cast checks nothing, so it may be used only on nodes that are binary.
    auto binary = [](const ExprPtr& e) { return static_cast<const BinaryExpression*>(e.get()); };
    const ExprPtr sum = Expression::tryParse(QStringLiteral("8-2-1"));
    ASSERT_EQ(sum->kind(), Expression::Kind::Binary);
    EXPECT_EQ(binary(sum)->left()->kind(), Expression::Kind::Binary) << "left associative";
    EXPECT_EQ(binary(sum)->right()->toString(), QStringLiteral("1"));

    const ExprPtr power = Expression::tryParse(QStringLiteral("2+3^2"));
    EXPECT_EQ(binary(power)->op(), QStringLiteral("^")) << "^ binds more loosely than +";

    const ExprPtr unary = Expression::tryParse(QStringLiteral("!a==b"));
    EXPECT_EQ(binary(unary)->op(), QStringLiteral("=="));
    EXPECT_EQ(binary(unary)->left()->kind(), Expression::Kind::Unary);

    // Conditionals group to the right: the second one is the alternate of the first, a ? b : (c ?
    // d : e).
    const ExprPtr cond = Expression::tryParse(QStringLiteral("a ? b : c ? d : e"));
    ASSERT_EQ(cond->kind(), Expression::Kind::Conditional);
    EXPECT_EQ(static_cast<const ConditionalExpression&>(*cond).alternate()->kind(),
              Expression::Kind::Conditional);

    EXPECT_EQ(BinaryExpression::precedenceForOperator(u"??"), 1);
    EXPECT_EQ(BinaryExpression::precedenceForOperator(u"^"), 5);
    EXPECT_EQ(BinaryExpression::precedenceForOperator(u"%"), 11);
    // Zero is the answer for a text that is no binary operator.
    EXPECT_EQ(BinaryExpression::precedenceForOperator(u"="), 0);
}

TEST(ParserTest, NodeEquality) {
    const ExprPtr a = Expression::tryParse(QStringLiteral("1+x"));
    const ExprPtr b = Expression::tryParse(QStringLiteral("1 + x"));
    EXPECT_FALSE(a->equals(*b)) << "variables are equal only to themselves";
    const ExprPtr c = Expression::tryParse(QStringLiteral("1+2"));
    const ExprPtr d = Expression::tryParse(QStringLiteral("1 + 2.0"));
    EXPECT_TRUE(c->equals(*d));
    // Equal nodes need equal hashes, so 2 and 2.0 must hash alike although their spellings differ.
    EXPECT_EQ(c->hash(), d->hash());
    const ExprPtr l1 = Expression::tryParse(QStringLiteral("[1]"));
    const ExprPtr l2 = Expression::tryParse(QStringLiteral("[1]"));
    EXPECT_FALSE(l1->equals(*l2));

    // Five pairs become four entries. The key 1.0 equals 1, so its value replaces 'a' in the first
    // place and the key keeps the spelling 1. Each x is a variable, equal only to itself, so both
    // stay.
    const ExprPtr map = Expression::tryParse(QStringLiteral("{1: 'a', 'b': 2, 1.0: 'c', x: 3, x: 4}"));
    ASSERT_TRUE(map);
    const auto& entries = static_cast<const Literal&>(*map).entries();
    ASSERT_EQ(entries.size(), 4u) << "equal literal keys merge; names do not";
    EXPECT_EQ(entries[0].second->toString(), QStringLiteral("'c'"));
    EXPECT_EQ(map->toString(), QStringLiteral("{1: 'c', 'b': 2, x: 3, x: 4}"));
}

TEST(ParserTest, BoundsNestingAndTreeDepth) {
    const int deep = ExpressionParser::kMaxNesting + 10;
    QString nested = QString(deep, QLatin1Char('(')) + QStringLiteral("1") + QString(deep, QLatin1Char(')'));
    QString error;
    EXPECT_FALSE(Expression::tryParse(nested, &error));
    EXPECT_FALSE(error.isEmpty());

    const int shallow = 50;
    nested = QString(shallow, QLatin1Char('(')) + QStringLiteral("1") + QString(shallow, QLatin1Char(')'));
    EXPECT_TRUE(Expression::tryParse(nested));

    // A chain has no parentheses, yet every +1 puts the tree so far under a new node, so 5000 of
    // them make a tree about 5000 levels deep. Counting open parentheses alone would miss this;
    // member chains and repeated signs are tried below for the same reason.
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_FALSE(Expression::tryParse(chain, &error)) << "a chain this long would be too deep to evaluate";
    EXPECT_FALSE(Expression::tryParse(QStringLiteral("a") + QStringLiteral(".b").repeated(5000)));
    EXPECT_FALSE(Expression::tryParse(QString(5000, QLatin1Char('-')) + QStringLiteral("1")));
    EXPECT_TRUE(Expression::tryParse(QStringLiteral("1") + QStringLiteral("+1").repeated(500)));
}

// The function takes the text between the quotes, without the quotes themselves.
TEST(ParserTest, Unescape) {
    EXPECT_EQ(ExpressionParser::unescape(u"a\\nb\\'c\\\"d"), QStringLiteral("a\nb'c\"d"));
    EXPECT_EQ(ExpressionParser::unescape(u"plain"), QStringLiteral("plain"));
}

} // namespace
} // namespace vyn
