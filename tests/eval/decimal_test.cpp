/*
 * Checks decimal arithmetic against a second calculation made with arbitrary-precision fractions.
 * A table of edge operands, each paired by hand with its exact decimal, is crossed with itself
 * under five operators. exactOf() turns both operands into fractions, expectedResult() works out
 * the exact answer and rounds it by the rule stated there, and the two reals are compared bit for
 * bit. Division and remainder by zero must throw instead.
 */
#include "eval/decimal.h"

#include "eval/eval_error.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <limits>
#include <string>

namespace vyn {
namespace {

namespace mp = boost::multiprecision;

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

/// An operand and the exact decimal it stands for: digits * 10^exponent (a real's shortest digits).
struct Operand {
    Value value;
    // Kept as text because some operands do not fit 64 bits. 4.35 is 435 with exponent -2,
    // independent of how the code under test reads the value.
    const char* digits;
    int exponent;
};

mp::cpp_rational exactOf(const Operand& o) {
    const mp::cpp_int digits(o.digits);
    const mp::cpp_int scale = mp::pow(mp::cpp_int(10), unsigned(std::abs(o.exponent)));
    return o.exponent >= 0 ? mp::cpp_rational(digits * scale) : mp::cpp_rational(digits, scale);
}

// from_chars gives the nearest double for the decimal text. It leaves d untouched when the number
// is out of range, which for an integer means too large, so infinity with the right sign is
// returned by hand.
double nearestReal(const mp::cpp_int& v) {
    const std::string s = v.str();
    double d = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), d).ec == std::errc::result_out_of_range)
        return v < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return d;
}

/// The result as handed out: the exact result in lowest terms, numerator and denominator each rounded
/// to the nearest real, then divided.
double expectedResult(char op, const mp::cpp_rational& x, const mp::cpp_rational& y) {
    mp::cpp_rational r;
    switch (op) {
    case '+':
        r = x + y;
        break;
    case '-':
        r = x - y;
        break;
    case '*':
        r = x * y;
        break;
    case '/':
        r = x / y;
        break;
    default: {
        // The remainder of the truncated quotient, moved into [0, |y|) for a negative dividend.
        const mp::cpp_rational q = x / y;
        // Integer division of numerator by denominator cuts toward zero. For -7 % 3 the quotient
        // is -2, which leaves -7 + 6 = -1, and adding 3 gives 2; for 7 % -3 it is -2 again and
        // leaves 1. A remainder of 0 is left alone, or -6 % 3 would give 3.
        r = x - y * mp::cpp_rational(mp::cpp_int(mp::numerator(q) / mp::denominator(q)));
        if (r != 0 && x < 0)
            r += mp::abs(y);
        break;
    }
    }
    // Two roundings and a division can differ from rounding the exact quotient once, and the
    // expectation keeps that. A denominator past the double range becomes infinity, so 5e-324 + 0,
    // which is 1 over 2 * 10^323, gives 0.
    return nearestReal(mp::numerator(r)) / nearestReal(mp::denominator(r));
}

QString describe(const Operand& o) {
    return QStringLiteral("%1 (%2e%3)")
        .arg(QLatin1String(Value::kindName(o.value.kind())), QLatin1String(o.digits),
             QString::number(o.exponent));
}

// Each pair of these operands, under each operator, gives the exact result rounded as above: the
// 64-bit and 128-bit shortcuts (integers, integral reals, scaled mantissas, reduced fractions) must
// agree with the arbitrary-precision path at the edges of each.
TEST(DecimalArithmeticTest, EdgeOperandsGiveTheExactResultRounded) {
    // 9007199254740993 is 2^53 + 1, which no double holds, so an integer that passed through a
    // real would be off by one.
    const Operand operands[] = {
        {Value(0), "0", 0},
        {Value(1), "1", 0},
        {Value(-7), "-7", 0},
        {Value(3), "3", 0},
        {Value(kMax), "9223372036854775807", 0},
        {Value(kMin), "-9223372036854775808", 0},
        {Value(qint64(999999999999999999)), "999999999999999999", 0},
        {Value(qint64(9007199254740993)), "9007199254740993", 0},
        {Value(0.1), "1", -1},
        {Value(-0.2), "-2", -1},
        {Value(2.5), "25", -1},
        {Value(-0.0), "0", 0},
        {Value(4.35), "435", -2},
        {Value(123456.789), "123456789", -3},
        {Value(0.30000000000000004), "30000000000000004", -17},
        {Value(1e-18), "1", -18},
        {Value(1e-20), "1", -20},
        {Value(1e20), "1", 20},
        {Value(9007199254740991.0), "9007199254740991", 0},
        {Value(9007199254740992.0), "9007199254740992", 0},
        {Value(-9007199254740991.0), "-9007199254740991", 0},
        {Value(1.8446744073709552e19), "18446744073709552", 3},
        {Value(1e300), "1", 300},
        {Value(1e-300), "1", -300},
        {Value(5e-324), "5", -324},
        {Value(1.7976931348623157e308), "17976931348623157", 292},
        {Value("0.000001"), "1", -6},
        {Value("1e-36"), "1", -36},
        {Value("-1e-37"), "-1", -37},
        {Value("1e18"), "1", 18},
        {Value("1e19"), "1", 19},
        {Value("0e5"), "0", 0},
        {Value("00012.500"), "12500", -3},
        {Value("12345678901234567890"), "12345678901234567890", 0},
        {Value("-99999999999999999999.5"), "-999999999999999999995", -1},
        {Value("0.999999999999999999"), "999999999999999999", -18},
    };
    for (const char op : {'+', '-', '*', '/', '%'}) {
        for (const auto& left : operands) {
            for (const auto& right : operands) {
                const mp::cpp_rational x = exactOf(left);
                const mp::cpp_rational y = exactOf(right);
                const QString what =
                    describe(left) + QLatin1Char(' ') + QLatin1Char(op) + QLatin1Char(' ') + describe(right);
                if ((op == '/' || op == '%') && y == 0) {
                    EXPECT_THROW(DecimalArithmetic::apply(op, left.value, right.value), EvalError)
                        << what.toStdString();
                    continue;
                }
                const double expected = expectedResult(op, x, y);
                const double actual = DecimalArithmetic::apply(op, left.value, right.value);
                // Bits are compared because == would accept 0 for -0 and refuse equal NaNs: in
                // 1e300 + 5e-324 both numerator and denominator overflow, and infinity over
                // infinity gives a NaN.
                EXPECT_EQ(std::bit_cast<quint64>(actual), std::bit_cast<quint64>(expected))
                    << what.toStdString() << " gave " << actual << ", expected " << expected;
            }
        }
    }
}

} // namespace
} // namespace vyn
