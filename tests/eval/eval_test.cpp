/*
 * Runs expression texts through the evaluator and compares what comes back in kind and value; a
 * failing expression is expected to give an empty Value rather than an exception. The large table
 * covers the operators, and the single tests cover the parts around them: variables bound as
 * numbered placeholders, parsed trees kept in a cache or held by the caller, functions handed in,
 * and member calls routed to a function named execute. The cache is shared, so the tests that
 * depend on its state clear it first.
 */
#include "eval/eval.h"

#include "eval/eval_error.h"
#include "eval/evaluator.h"
#include "eval/prepared_expression.h"
#include "helper/s.h"

#include "eval/eval_fixture.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using test::sameValue;

constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

// An empty expected Value stands for an expression that fails or has no value. Integers are
// written with qint64, since 5 and 5.0 are different kinds to sameValue().
struct EvalCase {
    const char* text;
    Value expected;
};

class EvaluateTest : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluateTest, GivesTheValue) {
    const auto& c = GetParam();
    EXPECT_TRUE(sameValue(Eval::evaluate(QString::fromUtf8(c.text)), c.expected)) << c.text;
}

// Arithmetic hands out reals even for whole numbers, while ^ on two integers with an exponent of 0
// or more stays an integer and wraps: 3^40 is 12157665459056928801, which less 2^64 is the value
// listed. (1 + 1) ^ 10 gives a real because the sum already is one. 2+3^2 is 25, since the sum is
// taken before the power. The 30-digit numbers differ by 1 as quoted text, which keeps their
// digits, but by 0 as bare literals, which end up equal.
INSTANTIATE_TEST_SUITE_P(
    Operators, EvaluateTest,
    ::testing::Values(
        // Bare words are texts; names in unary, index and collection positions are looked up.
        EvalCase{"hello", Value("hello")}, EvalCase{"round", Value("round")}, EvalCase{"-abc", Value()},
        EvalCase{"[abc]", Value::list({Value()})},
        // Exact decimal arithmetic, handed out as reals.
        EvalCase{"2 + 3", Value(5.0)}, EvalCase{"0.1 + 0.2", Value(0.3)},
        EvalCase{"0.1 + 0.2 == 0.3", Value(true)}, EvalCase{"1.1 * 1.1", Value(1.21)},
        EvalCase{"1 / 3 * 3", Value(1.0)}, EvalCase{"1 / 3", Value(1.0 / 3.0)},
        EvalCase{"'5' + 1", Value(6.0)}, EvalCase{"'a' + 'b'", Value()}, EvalCase{"1 / 0", Value()},
        EvalCase{"7 % 3", Value(1.0)}, EvalCase{"-7 % 3", Value(2.0)}, EvalCase{"7 % -3", Value(1.0)},
        EvalCase{"7.5 % 2", Value(1.5)}, EvalCase{"-7.5 % 2", Value(0.5)}, EvalCase{"5 % 0", Value()},
        EvalCase{"0.3 - 0.1", Value(0.2)}, EvalCase{"1e2 + 1", Value(101.0)},
        EvalCase{"'1e2' * '2'", Value(200.0)}, EvalCase{"'+5' - '.5'", Value(4.5)},
        EvalCase{"' 5' + 1", Value()}, EvalCase{"'1,000' + 1", Value()}, EvalCase{"'NaN' + 1", Value()},
        EvalCase{"true + 1", Value()}, EvalCase{"null + 1", Value()}, EvalCase{"[1] + 1", Value()},
        EvalCase{"'5.' + 1", Value()}, EvalCase{"9223372036854775807 + 1", Value(9223372036854775808.0)},
        EvalCase{"'123456789012345678901234567890' - '123456789012345678901234567889'", Value(1.0)},
        EvalCase{"123456789012345678901234567890 - 123456789012345678901234567889", Value(0.0)},
        EvalCase{"'0.000000000000000000001' * '1000000000000000000000'", Value(1.0)},
        EvalCase{"'1e999999999' + 1", Value()}, EvalCase{"'1e-999999999' + 1", Value()},
        EvalCase{"'0e999999999' + 1", Value(1.0)},
        // Power: integers wrap, everything else is a real power.
        EvalCase{"2 ^ 10", Value(qint64(1024))}, EvalCase{"2 ^ -1", Value(0.5)},
        EvalCase{"(1 + 1) ^ 10", Value(1024.0)}, EvalCase{"2 ^ 64", Value(qint64(0))},
        EvalCase{"3 ^ 40", Value(qint64(-6289078614652622815))}, EvalCase{"0 ^ 0", Value(qint64(1))},
        EvalCase{"-2 ^ 2", Value(qint64(4))}, EvalCase{"'2' ^ 2", Value()}, EvalCase{"2+3^2", Value(25.0)},
        // Comparisons.
        EvalCase{"1 < 2.5", Value(true)}, EvalCase{"2 <= 2.0", Value(true)}, EvalCase{"3 > 4", Value(false)},
        EvalCase{"'b' < 'c'", Value()}, EvalCase{"9007199254740993 > 9007199254740992.0", Value(true)},
        // Equality across kinds.
        EvalCase{"1 == 1.0", Value(true)}, EvalCase{"5 == '5'", Value(false)},
        EvalCase{"'a' == 'a'", Value(true)}, EvalCase{"null == null", Value(true)},
        EvalCase{"null == 0", Value(false)}, EvalCase{"true != false", Value(true)},
        EvalCase{"[1] == [1]", Value(false)}, EvalCase{"{'a': 1} == {'a': 1}", Value(false)},
        // Logic and null-coalescing; the right side runs only when needed.
        EvalCase{"true || x", Value(true)}, EvalCase{"false && x", Value(false)},
        EvalCase{"false || true", Value(true)}, EvalCase{"'a' || true", Value()},
        EvalCase{"null && true", Value()}, EvalCase{"true && 1", Value()},
        EvalCase{"true || 1/0", Value(true)}, EvalCase{"null ?? 2", Value(qint64(2))},
        EvalCase{"1 ?? 1/0", Value(qint64(1))},
        // Bits and shifts.
        EvalCase{"12 & 10", Value(qint64(8))}, EvalCase{"12 | 10", Value(qint64(14))},
        EvalCase{"true & false", Value(false)}, EvalCase{"true | false", Value(true)},
        EvalCase{"1 | true", Value()}, EvalCase{"1 << 4", Value(qint64(16))},
        EvalCase{"1 << 64", Value(qint64(0))}, EvalCase{"1 << 63", Value(kLowest)},
        EvalCase{"-8 >> 1", Value(qint64(-4))}, EvalCase{"-8 >> 64", Value(qint64(-1))},
        EvalCase{"8 >> 99", Value(qint64(0))}, EvalCase{"1 << -1", Value()}, EvalCase{"1.0 << 1", Value()},
        // Unary operators.
        EvalCase{"-(2)", Value(qint64(-2))}, EvalCase{"-(1.5)", Value(-1.5)}, EvalCase{"!true", Value(false)},
        EvalCase{"~5", Value(qint64(-6))}, EvalCase{"+'x'", Value("x")}, EvalCase{"!1", Value()},
        EvalCase{"-'1'", Value()}, EvalCase{"-(-9223372036854775807 - 1)", Value(9223372036854775808.0)},
        EvalCase{"+pi", Value(3.141592653589793)}, EvalCase{"-pi", Value(-3.141592653589793)},
        // Conditionals: only the boolean true selects the consequent; a failing test selects the alternate.
        EvalCase{"true ? 1 : 1/0", Value(qint64(1))}, EvalCase{"1 ? 'a' : 'b'", Value("b")},
        EvalCase{"(1 / 0 == 1) ? 'a' : 'b'", Value("b")}, EvalCase{"null ? 'a' : 'b'", Value("b")},
        // Index expressions.
        EvalCase{"('abc')[1]", Value("b")}, EvalCase{"([10, 20])[1]", Value(qint64(20))},
        EvalCase{"({'k': 1})['x']", Value()}, EvalCase{"({'k': 1})['k']", Value(qint64(1))},
        EvalCase{"({1: 'one'})[1]", Value("one")}, EvalCase{"([1])[1]", Value()},
        EvalCase{"([1])[-1]", Value()}, EvalCase{"([1])[0.0]", Value()}, EvalCase{"(5)[0]", Value()},
        // Members, calls and texts.
        EvalCase{"grid.size", Value()}, EvalCase{"pi()", Value()}, EvalCase{"toUpper('abc')", Value("ABC")},
        EvalCase{"ToUpper('abc')", Value()}, EvalCase{"toUpper('a', 'b')", Value()},
        EvalCase{"(a+b).c()", Value()}, EvalCase{"'Hello' + ' world'", Value()},
        EvalCase{"{'a': 1, 'a': 2}", Value::map({{"a", Value(qint64(2))}})}, EvalCase{"this", Value()},
        EvalCase{"trueValue", Value()}, EvalCase{"1 +", Value()}),
    ::vyn::test::CaseNames());

TEST(EvalTest, NoTextGivesNoValueAndEmptyTextFails) {
    EXPECT_TRUE(Eval::evaluate(QString()).isNone());
    EXPECT_TRUE(Eval::evaluate(QStringLiteral("")).isNone());
}

TEST(EvalTest, VariablesBecomeNumbersOrBooleansWhenTheyAreOne) {
    struct Case {
        const char* text;
        Value bound;
        Value expected;
    };
    // Text that reads as a number or boolean is bound as one, which also shows inside a text
    // literal: 007 turns into 7 there. A quoted '5' in the expression itself stays text, so {a} ==
    // '5' is false while {a} == 5 holds. yes is neither, so as a test it selects the alternate.
    const Case cases[] = {
        {"{a} + 1", Value("5"), Value(6.0)},
        {"{a} == 5", Value("5"), Value(true)},
        {"{a} == '5'", Value("5"), Value(false)},
        {"{a} ? 1 : 2", Value("TRUE"), Value(qint64(1))},
        {"{a} ? 1 : 2", Value("yes"), Value(qint64(2))},
        {"{a} == 'yes'", Value("yes"), Value(true)},
        {"'Hello {a}'", Value("Ann"), Value("Hello Ann")},
        {"'Hello {a}'", Value("007"), Value("Hello 7")},
        {"'Hello {a}'", Value(), Value("Hello ")},
        {"{a} * 2", Value(2.5), Value(5.0)},
        {"{a}", Value(), Value()},
        {"{a} ?? 'none'", Value(), Value("none")},
        {"length({a})", Value::list({1, 2, 3}), Value(qint64(3))},
        {"{a}.export('csv')", Value("grid"), Value()},
    };
    for (const auto& c : cases) {
        const ValueMap vars{{QStringLiteral("{a}"), c.bound}};
        EXPECT_TRUE(sameValue(Eval::evaluate(QString::fromUtf8(c.text), vars), c.expected)) << c.text;
        // A second run takes the cached tree and must give the same.
        EXPECT_TRUE(sameValue(Eval::evaluate(QString::fromUtf8(c.text), vars), c.expected)) << c.text;
    }
}

TEST(EvalTest, CachedTreesAreFilledWithEachEvaluationsValues) {
    Eval::clearCache();
    // The test adds two texts, which fails, so the alternate is chosen whatever n is. Its literal
    // names the variable, so a tree that kept the values of an earlier run would show the old one
    // in the result.
    const QString text = QStringLiteral("'n={n}' == 'n=' + 'x' ? 1 : 'n={n}'");
    EXPECT_TRUE(sameValue(Eval::evaluate(text, {{"{n}", Value()}}), Value("n=")));
    EXPECT_TRUE(sameValue(Eval::evaluate(text, {{"{n}", Value("a")}}), Value("n=a")));
    EXPECT_TRUE(sameValue(Eval::evaluate(text, {{"{n}", Value("b")}}), Value("n=b")));
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("{n} * 2"), {{"{n}", 3}}), Value(6.0)));
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("{n} * 2"), {{"{n}", 4}}), Value(8.0)));
    // The same text without the variable: the name is a bare word again.
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("___V1")), Value("___V1")));
}

TEST(EvalTest, AHeldPreparedExpressionOutlivesTheCacheAndFollowsItsTextAndKeys) {
    Eval::clearCache();
    PreparedExpressionPtr prepared;
    const QString difference = QStringLiteral("{a} - {b}");
    // The order of the keys numbers the placeholders: here {a} is the first and {b} the second.
    // The later call with {b} first must not use this tree, as it would work out 2 - 5 = -3
    // instead of 3.
    const ValueMap aThenB{{"{a}", 5}, {"{b}", 2}};
    // The call fills prepared on first use, and the caller's pointer then keeps the expression
    // alive without the cache.
    EXPECT_TRUE(sameValue(evaluatePrepared(difference, aThenB, prepared), Value(3.0)));
    const PreparedExpression* first = prepared.get();
    ASSERT_NE(first, nullptr);

    // Other texts fill the shared cache past its bound, so that it starts afresh.
    for (int i = 0; i < Eval::kCacheSize + 10; ++i)
        Eval::evaluate(QStringLiteral("%1 + {x}").arg(i), {{"{x}", 1}});
    EXPECT_TRUE(sameValue(evaluatePrepared(difference, {{"{a}", 9}, {"{b}", 2}}, prepared), Value(7.0)));
    // The same pointer after a call with other values shows that the held expression was reused
    // and not made again.
    EXPECT_EQ(prepared.get(), first);

    // The same keys in another order name other placeholders: the held one is not reused for them.
    EXPECT_TRUE(sameValue(evaluatePrepared(difference, {{"{b}", 2}, {"{a}", 5}}, prepared), Value(3.0)));
    // An equal text stored elsewhere is the same expression; another text is made afresh.
    EXPECT_TRUE(sameValue(evaluatePrepared(QString(difference.data(), difference.size()), aThenB, prepared),
                          Value(3.0)));
    EXPECT_TRUE(sameValue(evaluatePrepared(QStringLiteral("{a} * {b}"), aThenB, prepared), Value(10.0)));
    // Placeholders in a text literal take each evaluation's values.
    const QString greeting = QStringLiteral("'Hello {a}'");
    EXPECT_TRUE(sameValue(evaluatePrepared(greeting, {{"{a}", Value("Ann")}}, prepared), Value("Hello Ann")));
    EXPECT_TRUE(sameValue(evaluatePrepared(greeting, {{"{a}", Value("Bob")}}, prepared), Value("Hello Bob")));
    // A text that does not parse gives no value, held or not.
    EXPECT_TRUE(evaluatePrepared(QStringLiteral("{a} +"), aThenB, prepared).isNone());
    EXPECT_TRUE(evaluatePrepared(QString(), aThenB, prepared).isNone());
}

TEST(EvalTest, ArithmeticOnVariablesOfEveryKindGivesWhatEachOperatorGives) {
    // Expressions of arithmetic alone are worked out on numbers; operands that are no number must
    // fail or convert exactly as in any other expression.
    const ValueMap vars{
        {"{i}", 7},       {"{r}", 2.5},         {"{t}", Value("4")}, {"{w}", Value("x")},
        {"{n}", Value()}, {"{b}", Value(true)}, {"{z}", 0},          {"{l}", Value::list({1})}};
    struct Case {
        const char* text;
        Value expected;
    };
    // {t} is the text 4 and counts as a number, so ({i} + {t}) * {r} is 11 * 2.5 = 27.5; x, no
    // value, true and a list do not count, and each makes its expression fail. 0.1 * 3 - 7 / 10 is
    // exactly -0.4 in decimal, where double arithmetic would end on a neighbouring value. The last
    // line calls a function, so it is not arithmetic alone.
    const Case cases[] = {
        {"{i} * 2 + {r}", Value(16.5)},
        {"{i} / {z}", Value()},
        {"{i} % {z}", Value()},
        {"({i} + {t}) * {r}", Value(27.5)},
        {"{i} + {w}", Value()},
        {"{w} * 2 + 1", Value()},
        {"{i} - {n}", Value()},
        {"{b} + 1", Value()},
        {"{l} * 2", Value()},
        {"{r} - {i} * {t}", Value(-25.5)},
        {"{r} * 0.1", Value(0.25)},
        {"1 - 2 - 3", Value(-4.0)},
        {"0.1 * 3 - {i} / 10", Value(-0.4)},
        {"{i} - -1", Value(8.0)},
        {"{i} + length('ab')", Value(9.0)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(Eval::evaluate(QString::fromUtf8(c.text), vars), c.expected)) << c.text;
}

TEST(EvalTest, TwelfthBindingInsideTextLiteral) {
    ValueMap vars;
    QString text = QStringLiteral("join(");
    for (int i = 1; i <= 12; ++i)
        vars.insert(QStringLiteral("{v%1}").arg(i), Value(QStringLiteral("x%1").arg(i)));
    text = QStringLiteral("'{v12}/{v1}'");
    // Keys are numbered in the order inserted, so the text holds ___V12 and ___V1, one of which
    // begins with the other.
    EXPECT_TRUE(sameValue(Eval::evaluate(text, vars), Value("x12/x1")));
}

TEST(EvalTest, BuiltInsWinOverExtraFunctions) {
    int calls = 0;
    auto f = std::make_shared<Function>();
    f->name = QStringLiteral("toUpper");
    f->minArgs = 1;
    f->maxArgs = 1;
    f->call = [&](const ValueList&) {
        ++calls;
        return Value("extra");
    };
    // The copy takes over the same call, so calls counts uses of both functions.
    auto g = std::make_shared<Function>(*f);
    g->name = QStringLiteral("shout");
    const ValueMap extra{{"toUpper", Value(FunctionPtr(f))}, {"shout", Value(FunctionPtr(g))}};
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("toUpper('a')"), {}, extra), Value("A")));
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("shout('a')"), {}, extra), Value("extra")));
    // Two evaluations but one call: toUpper('a') went to the built-in and did not reach the extra
    // function of the same name.
    EXPECT_EQ(calls, 1);
}

TEST(EvalTest, MemberCallsGoToExecute) {
    QStringList seen;
    auto execute = std::make_shared<Function>();
    execute->name = QStringLiteral("execute");
    // The three arguments are the target's dotted path, the method name and a list of the call's
    // own arguments. Hence page.grid.go(1, x) arrives as page.grid, go and the list 1, x, where
    // the bare word x is passed as text.
    execute->minArgs = execute->maxArgs = 3;
    execute->call = [&](const ValueList& args) {
        QStringList parts{args[0].toText(), args[1].toText()};
        for (const Value& v : args[2].asList())
            parts << S::toStr(v).value_or(QStringLiteral("null"));
        seen << parts.join(QLatin1Char('|'));
        return Value(true);
    };
    const ValueMap extra{{"execute", Value(FunctionPtr(execute))}};

    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("grid.export('csv')"), {}, extra), Value(true)));
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("page.grid.go(1, x)"), {}, extra), Value(true)));
    const ValueMap vars{{"{id}", Value("table1")}, {"{m}", Value("clear")}};
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("{id}.{m}()"), vars, extra), Value(true)));
    EXPECT_TRUE(Eval::evaluate(QStringLiteral("(a+b).c()"), {}, extra).isNone());
    EXPECT_TRUE(Eval::evaluate(QStringLiteral("grid.size"), {}, extra).isNone());
    // Three entries for five evaluations: a target that is not a plain path and a member without a
    // call give no value and do not reach execute.
    EXPECT_EQ(seen, (QStringList{"grid|export|csv", "page.grid|go|1|x", "table1|clear"}));
}

TEST(EvalTest, FailuresInsideExtraFunctionsGiveNoValue) {
    auto boom = std::make_shared<Function>();
    boom->name = QStringLiteral("boom");
    // The return type is spelled out because a body that just throws would otherwise be deduced as
    // void. The exception is a std::runtime_error, not one made by the evaluator, and must still
    // not escape evaluate().
    boom->call = [](const ValueList&) -> Value { throw std::runtime_error("boom"); };
    const ValueMap extra{{"boom", Value(FunctionPtr(boom))}};
    EXPECT_TRUE(Eval::evaluate(QStringLiteral("boom()"), {}, extra).isNone());
    // The failure ends the test of the conditional, not the whole expression, so the alternate is
    // chosen.
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("boom() == 1 ? 'a' : 'b'"), {}, extra), Value("b")));
}

TEST(EvalTest, FunctionsMayEvaluateWhileAnEvaluationRuns) {
    // The nested evaluations fill (and overflow) the parse cache while the outer one is running.
    auto inner = std::make_shared<Function>();
    inner->name = QStringLiteral("inner");
    inner->call = [](const ValueList& args) {
        Value last;
        // The loop ends at i = kCacheSize + 9, so with x = 1 the last result is kCacheSize + 10,
        // and the outer expression doubles it. The outer tree has to stay alive although the cache
        // starts afresh during the call.
        for (int i = 0; i < Eval::kCacheSize + 10; ++i)
            last = Eval::evaluate(QStringLiteral("%1 + {x}").arg(i), {{"{x}", args.at(0)}});
        return last;
    };
    const ValueMap extra{{"inner", Value(FunctionPtr(inner))}};
    EXPECT_TRUE(sameValue(Eval::evaluate(QStringLiteral("inner({y}) * 2"), {{"{y}", 1}}, extra),
                          Value(double(2 * (Eval::kCacheSize + 10)))));
}

TEST(EvalTest, ReplaceInLiteralsRewritesOnlyWhereTheRulesSay) {
    const ExprPtr tree =
        Expression::tryParse(QStringLiteral("f(word, '___V1 ___V12', -other, [x]) ? ___V1 : w"));
    ASSERT_TRUE(tree);
    // Placeholders are replaced inside the text literal, while ___V1 as a name stays. ___V12 has
    // to be read whole: replacing ___V1 within it would leave one2 instead of 12. toString()
    // prints the literal without its quotes.
    const ExprPtr out = Eval::replaceInLiterals(tree, {{"___V1", Value("one")}, {"___V12", Value(12)}});
    EXPECT_EQ(out->toString(), QStringLiteral("f(word, one 12, -other, [x]) ? ___V1 : w"));
}

TEST(EvalTest, EvaluatorRejectsMissingTree) {
    const ValueMap empty;
    // Called one layer below evaluate(), the failure comes out as an EvalError instead of an empty
    // Value. The context is given the map's address, so the map is a named variable that lives
    // through the call.
    EXPECT_THROW(Eval::evaluator().eval(nullptr, EvalContext(&empty)), EvalError);
    // The index is one less than the number in the name, so 12 gives 11. Zero, a leading zero or
    // no digits at all make no placeholder and give -1.
    EXPECT_EQ(EvalContext::placeholderIndex(u"___V12"), 11);
    EXPECT_EQ(EvalContext::placeholderIndex(u"___V0"), -1);
    EXPECT_EQ(EvalContext::placeholderIndex(u"___V01"), -1);
    EXPECT_EQ(EvalContext::placeholderIndex(u"___V"), -1);
}

TEST(EvalTest, IntegerEdgesHaveDefinedResults) {
    const ValueMap vars{{"{min}", Value(kLowest)}, {"{max}", Value(kHighest)}};
    struct Case {
        const char* text;
        Value expected;
    };
    // Plain 64-bit division of the lowest value by -1 overflows, so the first two cases need a
    // result of their own; the quotient 2^63 comes out as a real. Integer operators wrap at 64
    // bits: (2^63 - 1)^2 is 2^126 - 2^64 + 1 and leaves 1, doubling 2^63 - 1 gives 2^64 - 2, read
    // as -2, and negating the lowest value gives it back.
    const Case cases[] = {
        {"{min} % -1", Value(0.0)},
        {"{min} / -1", Value(9223372036854775808.0)},
        {"{max} * {max}", Value(8.507059173023462e37)},
        {"{max} ^ 2", Value(qint64(1))},
        {"-{min}", Value(kLowest)},
        {"{min} >> 63", Value(qint64(-1))},
        {"{max} << 1", Value(qint64(-2))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(Eval::evaluate(QString::fromUtf8(c.text), vars), c.expected)) << c.text;
}

} // namespace
} // namespace vyn
