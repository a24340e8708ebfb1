/*
 * Runs short expression texts through Eval::evaluate and compares the results with expected
 * values. Most checks are rows of text and value that feed one parameterized test, and a row
 * expecting a default-constructed Value says that the call yields none instead of raising an
 * error. Checks that need more than one text and one result, such as call counts, log entries,
 * settings or random output, are separate tests below the rows. The default ICU locale, the log
 * sink and the installed services are process-wide, so the code that replaces one keeps the old
 * one and puts it back.
 */
#include "eval/eval.h"

#include "eval/eval_services.h"
#include "helper/log.h"
#include "helper/s.h"

#include "eval/eval_fixture.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cmath>
#include <numbers>

namespace vyn {
namespace {

using ::vyn::test::PrintTo;

using test::sameValue;

// The text is UTF-8 and must be decoded as such: length('héllo') is expected to be 5, although the
// word takes six bytes.
struct Case {
    const char* text;
    Value expected;
};

// Pins the default locale to en_US while the rows run, because the number rows expect its forms,
// such as 1,234.5 and $1,234.50. GoogleTest treats each instantiation as a suite of its own, so
// the locale is saved and restored once per group of rows.
class FunctionTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        UErrorCode status = U_ZERO_ERROR;
        // The old locale has to be read before the next line replaces it, or the teardown would
        // put back en_US.
        s_locale = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    static void TearDownTestSuite() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(s_locale, status);
    }
    // The suite hooks are static and have no fixture object, so the saved locale must be static
    // too; inline lets it be defined inside the class.
    static inline icu::Locale s_locale;
};

TEST_P(FunctionTest, GivesTheValue) {
    const auto& c = GetParam();
    EXPECT_TRUE(sameValue(Eval::evaluate(QString::fromUtf8(c.text)), c.expected)) << c.text;
}

const qint64 kLeast = std::numeric_limits<qint64>::min();

// Rows that look alike differ on purpose. Names match in the listed spelling or in lower case, so
// toupper works and ToUpper gives none. The text '1' counts as true for if, but 'yes' does not,
// even though isBool accepts it. In case, 1.0 matches 1 while the text '1' does not. The empty
// text is not null for isNull, yet nvl replaces it, and it replaces the text 'null' as well. A
// kept 0 comes out of nvl as the text "0".
INSTANTIATE_TEST_SUITE_P(
    ConversionsAndChoice, FunctionTest,
    ::testing::Values(Case{"toUpper('abc')", Value("ABC")}, Case{"toupper('abc')", Value("ABC")},
                      Case{"ToUpper('abc')", Value()}, Case{"toUpper(1.5)", Value("1.5")},
                      Case{"toLower('AbC')", Value("abc")}, Case{"toLower(null)", Value()},
                      Case{"toNum('5')", Value(qint64(5))}, Case{"toNumber('5.0')", Value(5.0)},
                      Case{"tonum('x')", Value()}, Case{"toBool('1')", Value(true)},
                      Case{"toBoolean(' FALSE ')", Value(false)}, Case{"tobool('yes')", Value()},
                      Case{"toStr(12)", Value("12")}, Case{"toString(null)", Value()},
                      Case{"isBool('yes')", Value(true)}, Case{"isBoolean(3)", Value(false)},
                      Case{"isNull(null)", Value(true)}, Case{"isnull('')", Value(false)},
                      Case{"isNullOrEmpty('  ')", Value(true)}, Case{"noe('null')", Value(true)},
                      Case{"noe(0)", Value(false)}, Case{"isNum(' 3.5 ')", Value(true)},
                      Case{"isNumeric('0x10')", Value(false)}, Case{"if('1', 'a', 'b')", Value("a")},
                      Case{"if('yes', 'a', 'b')", Value("b")}, Case{"if(true, 'a')", Value()},
                      Case{"case(2, 1, 'one', 2, 'two')", Value("two")}, Case{"case(3, 1, 'one')", Value()},
                      Case{"case(1.0, 1, 'one')", Value("one")}, Case{"case('1', 1, 'one')", Value()},
                      Case{"nvl('', 'x')", Value("x")}, Case{"nvl(0, 'x')", Value("0")},
                      Case{"nvl(null, 5)", Value(qint64(5))}, Case{"nvl('null', 'x')", Value("x")}),
    ::vyn::test::CaseNames());

// The mod results are not negative even where C++ % would be: -7 = 3 * -3 + 2 gives 2, not -1. The
// least qint64 with divisor -1 must give 0, a case that overflows in plain C++. Shifts by 64 or
// more have results too: 0, or -1 for a negative value shifted right. Halves round away from zero.
// A third argument to round sets the decimals of a text, so 3.14159 rounded to 2 and shown with 3
// is "3.140", while -1 leaves the number 3.14.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FunctionTest,
    ::testing::Values(
        Case{"floor(2.7)", Value(qint64(2))}, Case{"floor(-2.5)", Value(qint64(-3))},
        Case{"ceil(2.1)", Value(qint64(3))}, Case{"ceil('4')", Value(qint64(4))},
        Case{"floor(null)", Value()}, Case{"ceil('x')", Value()},
        Case{"floor(1e300)", Value(qint64(9223372036854775807))}, Case{"floor('NaN')", Value()},
        Case{"mod(7.6, 3)", Value(qint64(2))}, Case{"mod(5, 0)", Value()},
        Case{"mod(-7, 3)", Value(qint64(2))}, Case{"mod(7, -3)", Value(qint64(1))},
        Case{"mod(5, -1)", Value(qint64(0))}, Case{"mod(-9223372036854775807 - 1, -1)", Value(qint64(0))},
        Case{"mod(null, 2)", Value()}, Case{"round(3.14159, 2)", Value(3.14)},
        Case{"round(3.14159, 2, 3)", Value("3.140")}, Case{"round(2.5, 0)", Value(3.0)},
        Case{"round(-2.5, 0)", Value(-3.0)}, Case{"round(1234, -2)", Value(1200.0)},
        Case{"round(3.14159)", Value()}, Case{"round('abc', 2)", Value()}, Case{"round(null, 2)", Value()},
        Case{"round('null', 2)", Value()}, Case{"round(2.5, null)", Value(2.5)},
        Case{"round(1e300, 10)", Value()}, Case{"round(3.14159, 2, 1.5)", Value()},
        Case{"round(3.14159, 2, 'x')", Value()}, Case{"round(3.14159, 2, 21)", Value()},
        Case{"round(3.14159, 2, -1)", Value(3.14)}, Case{"round(3.14159, 2, 0)", Value("3")},
        Case{"truncate(2.79, 1)", Value(2.7)}, Case{"truncate(-2.79, 1)", Value(-2.7)},
        Case{"truncate(3.14159, 2, 1)", Value("3.1")}, Case{"number(1234.5, false, false)", Value("1,234.5")},
        Case{"number(1234, false, false)", Value("1,234")},
        Case{"number('12.50', false, false)", Value("12.5")},
        Case{"number(1234567, false, false)", Value("1,234,567")}, Case{"number('x', false, false)", Value()},
        Case{"number(null, false, false)", Value()}, Case{"number(-0.125, false, false)", Value("-0.125")},
        Case{"number(1200, false, true)", Value("1.2K")},
        Case{"number(1200, false, false, true)", Value("1.2 thousand")},
        Case{"number(1200, 'true', true)", Value("1.2K")},
        Case{"number(1234.5, true, false)", Value("$1,234.50")},
        Case{"number(1200, true, true)", Value("$1.2K")}, Case{"number(1)", Value()},
        Case{"bit('&', 12, 10)", Value(qint64(8))}, Case{"bit('|', 12, 10)", Value(qint64(14))},
        Case{"bit('^', 12, 10)", Value(qint64(6))}, Case{"bit('<<', 1, 4)", Value(qint64(16))},
        Case{"bit('>>', -16, 2)", Value(qint64(-4))}, Case{"bit('<<', 1, 64)", Value(qint64(0))},
        Case{"bit('>>', -1, 200)", Value(qint64(-1))}, Case{"bit('>>', 5, 64)", Value(qint64(0))},
        Case{"bit('<<', 1, -1)", Value()}, Case{"bit('~', 5, null)", Value(qint64(-6))},
        Case{"bit('&', 12)", Value()}, Case{"bit('&', 'x', 1)", Value()}, Case{"bit('&', 1, null)", Value()},
        Case{"bit('?', 1, 1)", Value()}, Case{"bit(null, 1, 1)", Value()},
        Case{"bit('&', '12', '10')", Value(qint64(8))}, Case{"cos(0)", Value(1.0)},
        Case{"sin(0.0)", Value(0.0)}, Case{"atan(1) * 4", Value(std::numbers::pi)}, Case{"cos('0')", Value()},
        Case{"pi", Value("pi")}, Case{"pi()", Value()}),
    ::vyn::test::CaseNames());

// A negative second argument of substring counts characters to drop from the end: 'hello' with -2
// keeps 5 - 2 = 3, "hel", and dropping more than there are gives none. An end past the text is cut
// to its length. An empty search text matches nothing in contains and startsWith, but replace
// inserts around every character. The regex results are texts, even "true", "false" and "null"; a
// null mode acts like 'has', whereas leaving the mode out gives none. Line breaks are ordinary
// characters to ^ and are not matched by the dot.
INSTANTIATE_TEST_SUITE_P(
    Texts, FunctionTest,
    ::testing::Values(
        Case{"length(null)", Value(qint64(0))}, Case{"length([1, 2])", Value(qint64(2))},
        Case{"length(12.5)", Value(qint64(4))}, Case{"length('héllo')", Value(qint64(5))},
        Case{"bytes(null)", Value(qint64(0))}, Case{"bytes('abc')", Value(qint64(3))},
        Case{"bytes({'a': 1})", Value(qint64(1))}, Case{"bytes(12)", Value()},
        Case{"join('a', null, 1)", Value("a1")}, Case{"join(null)", Value("")},
        Case{"join(1,2,3,4,5,6,7,8,9,10,11,12)", Value()}, Case{"substring('hello', 1, 3)", Value("el")},
        Case{"substring('hello', -2)", Value("hel")}, Case{"substring('hello', -9)", Value()},
        Case{"substring('hello', -9223372036854775808)", Value()},
        Case{"substring('hello', 4, 2)", Value("")}, Case{"substring(null, 0, 1)", Value("")},
        Case{"substring('hello', 2)", Value("llo")}, Case{"substring('hello', 1, 99)", Value("ello")},
        Case{"substring(12345, 1, 3)", Value("23")}, Case{"startsWith('hello', 'he')", Value(true)},
        Case{"startswith('hello', '')", Value(false)}, Case{"startsWith(null, 'x')", Value(false)},
        Case{"endsWith('hello', 'LO')", Value(false)}, Case{"endsWith(12.5, '.5')", Value(true)},
        Case{"contains('hello', 'ell')", Value(true)}, Case{"contains(['a', 'b'], 'a')", Value(true)},
        Case{"contains([1, 2], 1)", Value(false)}, Case{"contains('hello', '')", Value(false)},
        Case{"contains(5, '5')", Value(false)}, Case{"replace('a-b-c', '-', '+')", Value("a+b+c")},
        Case{"replace('ab', '', '-')", Value("-a-b-")}, Case{"replace('aaa', 'aa', 'b')", Value("ba")},
        Case{"replace('abc', null, 'x')", Value("abc")}, Case{"replace(5, '5', '6')", Value()},
        Case{"regex('abc123', '[0-9]+', 'string')", Value("123")},
        Case{"regex('abc', 'x', 'has')", Value("false")}, Case{"regex('abc', 'b', null)", Value("true")},
        Case{"regex('abc', 'b')", Value()}, Case{"regex('abc', '(', 'has')", Value()},
        Case{"regex('abc', 'x', 'string')", Value("null")},
        Case{"regex('a1b22', '[0-9]+', 'first')", Value("1")},
        Case{"regex('a1b22', '[0-9]+', 'all')", Value("1, 22")},
        Case{"regex('ab', '[0-9]', 'all')", Value("")}, Case{"regex('abc', 'b', 'other')", Value()},
        Case{"regex('a\\nb', '^b', 'has')", Value("false")},
        Case{"regex('a\\nb', 'a.b', 'has')", Value("false")},
        Case{"regex(null, 'nul', 'has')", Value("true")}),
    ::vyn::test::CaseNames());

// The arguments are the value, the input pattern and the output pattern; with a null input
// pattern, text like 2024-01-31 is still read. YYYY has to give the same year as yyyy in both
// patterns. Unreadable text, booleans and fractional numbers give none.
INSTANTIATE_TEST_SUITE_P(
    Dates, FunctionTest,
    ::testing::Values(Case{"toDate('2024-01-31', null, 'dd/MM/yyyy')", Value("31/01/2024")},
                      Case{"toDate('2024-01-31', null, 'YYYY-MM-dd')", Value("2024-01-31")},
                      Case{"toDate('31.01.2024', 'dd.MM.YYYY', 'yyyy-MM-dd')", Value("2024-01-31")},
                      Case{"toDate()", Value()}, Case{"toDate(null)", Value()}, Case{"toDate(true)", Value()},
                      Case{"toDate(1.5, null, 'yyyy')", Value()}, Case{"toDate(8640000000000001)", Value()},
                      Case{"toDate('nonsense', null, 'yyyy')", Value()}),
    ::vyn::test::CaseNames());

TEST(FunctionLibraryTest, TableHoldsEveryName) {
    const ValueMap& table = Eval::functions();
    // A new function has to raise both this number and the count of functions below; a new
    // constant raises only this one. The single entry that is no function is pi.
    EXPECT_EQ(table.size(), 63);
    int functions = 0;
    for (const auto& [name, value] : table)
        functions += value.isFunction() ? 1 : 0;
    EXPECT_EQ(functions, 62);
    ASSERT_TRUE(table.value("pi").isDouble());
    EXPECT_EQ(table.value("pi").toDouble(), 3.141592653589793);
    // The plus sign matters: a bare pi evaluates to the text "pi", as a row above shows, and only
    // an operator turns the name into the number.
    EXPECT_TRUE(sameValue(Eval::evaluate("+pi"), Value(3.141592653589793)));
}

// Arguments are evaluated before if chooses, so a call with side effects runs in the branch that
// is not taken as well.
TEST(FunctionLibraryTest, IfEvaluatesBothBranches) {
    int calls = 0;
    auto count = std::make_shared<Function>();
    count->name = QStringLiteral("count");
    // The lambda holds calls by reference, so the function must not be called after this test
    // returns.
    count->call = [&](const ValueList& args) {
        ++calls;
        // Handing the argument back lets the result show which branch was chosen, while the
        // counter shows how many ran.
        return args.empty() ? Value() : args[0];
    };
    const ValueMap extra{{"count", Value(FunctionPtr(count))}};
    EXPECT_TRUE(sameValue(Eval::evaluate("if(true, count('x'), count('y'))", {}, extra), Value("x")));
    EXPECT_EQ(calls, 2);
}

TEST(FunctionLibraryTest, DatesFromMilliseconds) {
    // A compact date of eight digits is read as milliseconds after the epoch, not as that day.
    const auto expected =
        S::toChar(DateTime{qint64(20240131) * 1000, false}, QStringLiteral("yyyy-MM-dd HH:mm"));
    // The milliseconds are multiplied by 1000 for DateTime, and 20240131 * 1000 no longer fits 32
    // bits, hence the qint64 above. The expected text comes from S::toChar instead of a literal,
    // so the test does not fix a time zone.
    EXPECT_TRUE(sameValue(Eval::evaluate("toDate('20240131', null, 'yyyy-MM-dd HH:mm')"), Value(expected)));
    EXPECT_TRUE(sameValue(Eval::evaluate("toDate(0, null, 'yyyy')"),
                          Value(S::toChar(DateTime{0, false}, QStringLiteral("yyyy")))));
    EXPECT_TRUE(Eval::evaluate("toDate(0)").isText()) << "without an output pattern: the default text";
}

// The two calls end differently, one with none and one with its subject unchanged, yet each must
// leave exactly one log entry.
TEST(FunctionLibraryTest, ReplaceLogsItsFailure) {
    struct Sink : ILogSink {
        QStringList types;
        // Only the type is kept, so the wording of the messages can change without breaking the
        // test.
        void record(const QString& type, const QString&, const QString&) override { types << type; }
    };
    auto sink = std::make_shared<Sink>();
    auto previous = Log::setSink(sink);
    // The checks made while the sink is installed are EXPECTs: a failed ASSERT would return at
    // once and leave this sink in place for later tests.
    EXPECT_TRUE(Eval::evaluate("replace(5, '5', '6')").isNone());
    EXPECT_TRUE(sameValue(Eval::evaluate("replace('abc', null, 'x')"), Value("abc")));
    Log::setSink(previous);
    EXPECT_EQ(sink->types, (QStringList{"exception", "exception"}));
}

TEST(FunctionLibraryTest, RegexBacktrackingIsBounded) {
    // Catastrophic backtracking stops at the match limit instead of hanging.
    const QString text = QStringLiteral("'%1!'").arg(QString(40, QLatin1Char('a')));
    // The final '!' keeps $ from matching, so an unbounded search would try every way of splitting
    // 40 letters between the two plus signs, 2^39 of them. Reaching the limit reads as "false",
    // like a plain mismatch, and not as none.
    const Value result = Eval::evaluate(QStringLiteral("regex(%1, '^(a+)+$', 'has')").arg(text));
    EXPECT_TRUE(sameValue(result, Value("false")));
}

TEST(FunctionLibraryTest, DistanceOnTheSphere) {
    const Value east = Eval::evaluate("distance(0, 0, 0, 1)");
    const Value north = Eval::evaluate("distance(0, 0, 1, 0)");
    ASSERT_TRUE(east.isDouble());
    // One degree along the equator is 2πR / 360, which gives this length for R = 6378137 metres. A
    // mean radius of 6371000 would give about 111195 and fail.
    EXPECT_NEAR(east.toDouble(), 111319.5, 1.0);
    // A degree north equals a degree east only on a sphere; a formula for an ellipsoid would fail
    // here.
    EXPECT_NEAR(north.toDouble(), east.toDouble(), 1e-6);
    EXPECT_TRUE(Eval::evaluate("distance(0, 0, 'x', 1)").isNone());
    EXPECT_TRUE(Eval::evaluate("distance(0, 0, 1)").isNone());
}

class HashKeyServices : public EvalServices {
public:
    // Answers for one key only; nullopt for the others means that the setting does not exist.
    std::optional<QString> setting(const QString& key) const override {
        if (key == QLatin1String("HASHKEY"))
            return QStringLiteral("app-key");
        return std::nullopt;
    }
};

TEST(FunctionLibraryTest, HashUsesTheKeyOrTheApplicationSetting) {
    // This must run before the services below are installed, since it relies on there being no key
    // at all.
    EXPECT_TRUE(Eval::evaluate("hash('abc')").isNone()) << "no HASHKEY setting";
    const Value keyed = Eval::evaluate("hash('abc', 'k')");
    ASSERT_TRUE(keyed.isText());
    EXPECT_EQ(keyed.toText().size(), 44);
    EXPECT_TRUE(Eval::evaluate("hash(5, 'k')").isNone());

    // Installing returns the former services. Without putting them back at the end, a repeated run
    // in the same process would find a key and fail the first check.
    auto previous = EvalServices::install(std::make_shared<HashKeyServices>());
    EXPECT_TRUE(sameValue(Eval::evaluate("hash('abc')"), Eval::evaluate("hash('abc', 'app-key')")));
    // An explicit null key counts as a missing one and falls back to the setting.
    EXPECT_TRUE(sameValue(Eval::evaluate("hash('abc', null)"), Eval::evaluate("hash('abc', 'app-key')")));
    EvalServices::install(previous);
}

TEST(FunctionLibraryTest, EncryptAndDecryptRoundTrip) {
    // The braces are part of the variable names, both in this map and in the expressions.
    const ValueMap vars{{"{key}", Value("0123456789abcdef")}, {"{text}", Value("héllo wörld ✓")}};
    const Value cipher = Eval::evaluate("encrypt({text}, {key})", vars);
    ASSERT_TRUE(cipher.isText());
    // Plus and slash belong to the standard Base64 alphabet but have a special meaning in URLs, so
    // the cipher text must not contain them.
    EXPECT_FALSE(cipher.toText().contains(QLatin1Char('+')) || cipher.toText().contains(QLatin1Char('/')));
    ValueMap back = vars;
    back.insert("{cipher}", cipher);
    EXPECT_TRUE(sameValue(Eval::evaluate("decrypt({cipher}, {key})", back), Value("héllo wörld ✓")));
    EXPECT_FALSE(Eval::evaluate("encrypt({text}, {key})", vars) == cipher) << "a fresh IV per message";

    // Empty and null texts return before the key is judged: the same short key makes the
    // encryption of 'abc' give none.
    EXPECT_TRUE(sameValue(Eval::evaluate("encrypt('', 'short')"), Value("")));
    EXPECT_TRUE(sameValue(Eval::evaluate("encrypt(null, 'short')"), Value("")));
    EXPECT_TRUE(Eval::evaluate("encrypt('abc', 'short')").isNone());
    EXPECT_TRUE(Eval::evaluate("encrypt('abc', null)").isNone());
    EXPECT_TRUE(Eval::evaluate("encrypt(5, '0123456789abcdef')").isNone());
    EXPECT_TRUE(Eval::evaluate("decrypt(null, '0123456789abcdef')").isNone());
    EXPECT_TRUE(Eval::evaluate("decrypt('%%%', '0123456789abcdef')").isNone());
    EXPECT_TRUE(Eval::evaluate("decrypt({cipher}, 'fedcba9876543210')", back).isNone());
}

} // namespace
} // namespace vyn
