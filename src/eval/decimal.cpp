#include "eval/decimal.h"

#include "eval/eval_error.h"
#include "helper/s.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

namespace vyn {

namespace {

namespace mp = boost::multiprecision;
using i128 = __int128;

/// mantissa * 10^exponent; `big` holds the digits when they do not fit 18 decimal digits.
struct Dec {
    qint64 mantissa = 0;
    int exponent = 0;
    bool isBig = false;
    mp::cpp_int big;
};

/// 10^0 .. 10^38, every power of ten that 128 bits hold.
constexpr std::array<i128, 39> kPowersOf10 = [] {
    std::array<i128, 39> powers{};
    powers[0] = 1;
    for (size_t n = 1; n < powers.size(); ++n)
        powers[n] = powers[n - 1] * 10;
    return powers;
}();

i128 pow10(int n) {
    return kPowersOf10[size_t(n)];
}

mp::cpp_int bigPow10(int n) {
    return mp::pow(mp::cpp_int(10), unsigned(n));
}

/// Parses a decimal number text of `n` characters into `out`; false when the text is no decimal
/// number. Takes UTF-16 and Latin-1 characters alike, so that a real's digits need no text made.
template <typename Char> bool parseDecimal(const Char* text, qsizetype n, Dec& out, bool& outOfRange) {
    outOfRange = false;
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    const qsizetype integerStart = i;
    while (isDigit(i))
        ++i;
    const qsizetype integerEnd = i;
    qsizetype fractionStart = i;
    qsizetype fractionEnd = i;
    if (i < n && text[i] == '.') {
        ++i;
        if (!isDigit(i))
            return false;
        fractionStart = i;
        while (isDigit(i))
            ++i;
        fractionEnd = i;
    }
    const qsizetype fraction = fractionEnd - fractionStart;
    const qsizetype count = (integerEnd - integerStart) + fraction;
    if (count == 0)
        return false;
    qint64 exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            expNegative = text[i++] == '-';
        if (!isDigit(i))
            return false;
        while (isDigit(i)) {
            // Saturate: anything this large is out of range anyway.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return false;

    // The digits of integer and fraction run as one, the point skipped; leading zeros do not count.
    auto digitAt = [&](qsizetype k) {
        const qsizetype integerDigits = integerEnd - integerStart;
        return char(k < integerDigits ? text[integerStart + k] : text[fractionStart + k - integerDigits]);
    };
    qsizetype first = 0;
    while (first < count && digitAt(first) == '0')
        ++first;
    if (first == count) {
        out = Dec{};
        return true;
    }
    const qsizetype significant = count - first;
    exponent -= fraction;
    const qint64 leading = exponent + qint64(significant) - 1;
    if (significant > DecimalArithmetic::kMaxDigits || leading > DecimalArithmetic::kMaxExponent ||
        leading < -DecimalArithmetic::kMaxExponent) {
        outOfRange = true;
        return false;
    }
    out.exponent = int(exponent);
    if (significant <= 18) {
        qint64 m = 0;
        for (qsizetype k = first; k < count; ++k)
            m = m * 10 + (digitAt(k) - '0');
        out.mantissa = negative ? -m : m;
        out.isBig = false;
    } else {
        std::string digits;
        digits.reserve(size_t(significant));
        for (qsizetype k = first; k < count; ++k)
            digits.push_back(digitAt(k));
        out.big = mp::cpp_int(digits);
        if (negative)
            out.big = -out.big;
        out.isBig = true;
    }
    return true;
}

bool parseDecimal(QStringView text, Dec& out, bool& outOfRange) {
    return parseDecimal(text.utf16(), text.size(), out, outOfRange);
}

Dec integerDecimal(qint64 i) {
    Dec d;
    d.mantissa = i;
    if (d.mantissa == std::numeric_limits<qint64>::min()) {
        d.isBig = true;
        d.big = mp::cpp_int(d.mantissa);
    }
    return d;
}

/// A real's shortest round-trip digits.
Dec realDecimal(double x) {
    Dec d;
    if (!std::isfinite(x))
        failEvaluation(QStringLiteral("Not a decimal number: ") + S::realToText(x));
    // An integral real below 2^53 has exactly its integer as shortest digits.
    if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x)) {
        d.mantissa = qint64(x);
        return d;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    bool outOfRange = false;
    if (!parseDecimal(buf, qsizetype(res.ptr - buf), d, outOfRange))
        failEvaluation(QStringLiteral("Not a decimal number: ") + S::realToText(x));
    return d;
}

Dec toDecimal(const Value& v) {
    Dec d;
    switch (v.kind()) {
    case Value::Kind::Int:
        return integerDecimal(v.toInt());
    case Value::Kind::Double:
        return realDecimal(v.toDouble());
    case Value::Kind::Text: {
        bool outOfRange = false;
        if (!parseDecimal(v.toText(), d, outOfRange))
            failEvaluation((outOfRange ? QStringLiteral("Number out of range: ")
                                       : QStringLiteral("Not a decimal number: ")) +
                           v.toText().left(40));
        return d;
    }
    case Value::Kind::None:
    case Value::Kind::Bool:
    case Value::Kind::List:
    case Value::Kind::Map:
        failEvaluation(QStringLiteral("Not a decimal number: ") + QLatin1String(Value::kindName(v.kind())));
    default: {
        const auto text = S::toStr(v);
        bool outOfRange = false;
        if (!text || !parseDecimal(*text, d, outOfRange))
            failEvaluation(QStringLiteral("Not a decimal number: ") +
                           text.value_or(QStringLiteral("null")).left(40));
        return d;
    }
    }
}

mp::cpp_rational toRational(const Dec& d) {
    mp::cpp_int m = d.isBig ? d.big : mp::cpp_int(d.mantissa);
    if (d.exponent >= 0)
        return mp::cpp_rational(m * bigPow10(d.exponent));
    return mp::cpp_rational(m, bigPow10(-d.exponent));
}

/// A big integer as the nearest real.
double bigToDouble(const mp::cpp_int& v) {
    const std::string s = v.str();
    double d = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc::result_out_of_range)
        return s[0] == '-' ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
    return d;
}

double rationalToDouble(const mp::cpp_rational& r) {
    return bigToDouble(mp::numerator(r)) / bigToDouble(mp::denominator(r));
}

i128 abs128(i128 v) {
    return v < 0 ? -v : v;
}

i128 gcd128(i128 a, i128 b) {
    a = abs128(a);
    b = abs128(b);
    // Operands of bound expressions mostly fit 64 bits, where a step costs a fraction of one in 128.
    constexpr i128 kWord = std::numeric_limits<quint64>::max();
    if (a <= kWord && b <= kWord)
        return i128(std::gcd(quint64(a), quint64(b)));
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/// p / q in lowest terms, each converted to a real, then divided.
double fractionToDouble(i128 p, i128 q) {
    if (q < 0) {
        p = -p;
        q = -q;
    }
    const i128 g = gcd128(p, q);
    if (g > 1) {
        p /= g;
        q /= g;
    }
    return double(p) / double(q);
}

/// r * 10^e as a real, when it can be done in 128 bits; false otherwise.
bool scaledToDouble(i128 r, int e, double& out) {
    if (r == 0) {
        out = 0.0;
        return true;
    }
    if (e >= 0) {
        if (e > 18)
            return false;
        constexpr i128 kLimit = std::numeric_limits<i128>::max() / kPowersOf10[18];
        if (abs128(r) > kLimit)
            return false;
        out = double(r * pow10(e));
        return true;
    }
    if (-e > 36)
        return false;
    out = fractionToDouble(r, pow10(-e));
    return true;
}

double bigApply(char op, const Dec& a, const Dec& b) {
    const mp::cpp_rational x = toRational(a);
    const mp::cpp_rational y = toRational(b);
    switch (op) {
    case '+':
        return rationalToDouble(x + y);
    case '-':
        return rationalToDouble(x - y);
    case '*':
        return rationalToDouble(x * y);
    case '/':
        if (y == 0)
            failEvaluation(QStringLiteral("Division by zero"));
        return rationalToDouble(x / y);
    case '%': {
        if (y == 0)
            failEvaluation(QStringLiteral("Division by zero"));
        const mp::cpp_rational q = x / y;
        const mp::cpp_int truncated = mp::numerator(q) / mp::denominator(q);
        mp::cpp_rational r = x - y * mp::cpp_rational(truncated);
        if (r != 0 && x < 0)
            r += mp::abs(y);
        return rationalToDouble(r);
    }
    }
    failEvaluation(QStringLiteral("Unknown operator"));
}

/// The operand as an integer when it is an integer, or a real that holds an integer below 2^53.
bool integerOperand(DecimalArithmetic::Number v, qint64& out) {
    if (v.isInteger) {
        out = v.integer;
        return true;
    }
    const double x = v.real;
    if (!(std::fabs(x) < 9007199254740992.0) || x != std::trunc(x))
        return false;
    out = qint64(x);
    return true;
}

Dec toDecimal(DecimalArithmetic::Number v) {
    return v.isInteger ? integerDecimal(v.integer) : realDecimal(v.real);
}

/// The operators on two decimals, exact in 128 bits where they fit, else in big rationals.
double applyDecimals(char op, const Dec& a, const Dec& b);

} // namespace

bool DecimalArithmetic::isDecimalText(QStringView text) {
    Dec d;
    bool outOfRange = false;
    return parseDecimal(text, d, outOfRange) || outOfRange;
}

double DecimalArithmetic::apply(char op, const Value& left, const Value& right) {
    const auto number = [](const Value& v) {
        return v.isInt() ? Number::of(v.toInt()) : Number::of(v.toDouble());
    };
    if (left.isNumber() && right.isNumber())
        return apply(op, number(left), number(right));
    // The left operand is read first, so that its fault is the one reported.
    const Dec a = toDecimal(left);
    const Dec b = toDecimal(right);
    return applyDecimals(op, a, b);
}

double DecimalArithmetic::apply(char op, Number left, Number right) {
    // Two integers: the common case of bound expressions, exact in 128 bits. A real that holds an
    // integer below 2^53 counts as one (its shortest digits are that integer's), so that a result
    // handed out as a real and used again stays on this path.
    qint64 x = 0;
    qint64 y = 0;
    if (integerOperand(left, x) && integerOperand(right, y)) {
        // Most fit 64 bits, where converting to a real costs far less than from 128.
        qint64 r64 = 0;
        switch (op) {
        case '+':
            if (!__builtin_add_overflow(x, y, &r64))
                return double(r64);
            break;
        case '-':
            if (!__builtin_sub_overflow(x, y, &r64))
                return double(r64);
            break;
        case '*':
            if (!__builtin_mul_overflow(x, y, &r64))
                return double(r64);
            break;
        }
        const i128 a = x;
        const i128 b = y;
        switch (op) {
        case '+':
            return double(a + b);
        case '-':
            return double(a - b);
        case '*':
            return double(a * b);
        case '/':
            if (b == 0)
                failEvaluation(QStringLiteral("Division by zero"));
            return fractionToDouble(a, b);
        case '%': {
            if (b == 0)
                failEvaluation(QStringLiteral("Division by zero"));
            i128 r = a % b;
            if (r != 0 && a < 0)
                r += abs128(b);
            return double(r);
        }
        }
    }

    const Dec a = toDecimal(left);
    const Dec b = toDecimal(right);
    return applyDecimals(op, a, b);
}

namespace {

double applyDecimals(char op, const Dec& a, const Dec& b) {
    if (a.isBig || b.isBig)
        return bigApply(op, a, b);

    const int e = std::min(a.exponent, b.exponent);
    const int da = a.exponent - e;
    const int db = b.exponent - e;
    double out = 0;
    switch (op) {
    case '*':
        if (scaledToDouble(i128(a.mantissa) * b.mantissa, a.exponent + b.exponent, out))
            return out;
        break;
    case '+':
    case '-':
    case '%':
        if (da <= 18 && db <= 18) {
            const i128 x = i128(a.mantissa) * pow10(da);
            const i128 y = i128(b.mantissa) * pow10(db);
            i128 r = 0;
            if (op == '+') {
                r = x + y;
            } else if (op == '-') {
                r = x - y;
            } else {
                if (y == 0)
                    failEvaluation(QStringLiteral("Division by zero"));
                r = x % y;
                if (r != 0 && x < 0)
                    r += abs128(y);
            }
            if (scaledToDouble(r, e, out))
                return out;
        }
        break;
    case '/':
        if (b.mantissa == 0)
            failEvaluation(QStringLiteral("Division by zero"));
        if (da <= 18 && db <= 18)
            return fractionToDouble(i128(a.mantissa) * pow10(da), i128(b.mantissa) * pow10(db));
        break;
    }
    return bigApply(op, a, b);
}

} // namespace

} // namespace vyn
