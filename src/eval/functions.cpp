/*
 * Supplies the functions that expressions can call for rounding, bit work, texts, dates, number
 * formats, hashing and encryption. Each body turns an argument list into one value, and buildTable
 * registers it under its names with the argument counts it accepts. The table is built once, on
 * first use, and the two Eval accessors at the end expose its two containers, which hold the same
 * entries. Bodies read optional arguments through arg, so a missing argument and an explicit null
 * look alike. Unusable input gives either no value or an EvalError thrown by fail, and which of
 * the two is decided function by function.
 */
#include "eval/eval.h"

#include "eval/eval_error.h"
#include "eval/eval_services.h"
#include "helper/cryptography.h"
#include "helper/icu_text.h"
#include "helper/log.h"
#include "helper/s.h"

#include <QRegularExpression>

#include <unicode/curramt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vyn {

namespace {

using Args = ValueList;

// Being [[noreturn]], it can end a branch of a value-returning function, as in the default case of
// bytes, with no return after it.
[[noreturn]] void fail(const QString& message) {
    throw EvalError(message);
}

// A missing argument reads as no value instead of running past the end. The fallback is static so
// that the returned reference stays valid; a reference to a real argument lives only as long as
// `args`.
const Value& arg(const Args& args, size_t i) {
    static const Value none;
    return i < args.size() ? args[i] : none;
}

// A value without a text form becomes an empty text here. Code that must tell the two apart calls
// S::toStr itself.
QString textOf(const Value& v) {
    return S::toStr(v).value_or(QString());
}

// Keeps every entry in both a QHash and a ValueMap. New entries must go through add or addValue,
// which fill the two together; otherwise the Eval accessors would disagree.
class Table {
public:
    // The counts are only stored here. Several bodies index a[0] or a[1] directly, so whoever
    // invokes `call` must have checked minArgs first.
    void add(std::initializer_list<const char*> names, int minArgs, int maxArgs,
             std::function<Value(const Args&)> call) {
        // Each alias gets its own Function carrying that alias as its name, with a copy of the
        // same callable.
        for (const char* name : names) {
            auto f = std::make_shared<Function>();
            f->name = QString::fromLatin1(name);
            f->minArgs = minArgs;
            f->maxArgs = maxArgs;
            f->call = call;
            m_hash.insert(f->name, Value(FunctionPtr(f)));
            m_map.insert(f->name, Value(FunctionPtr(f)));
        }
    }
    void addValue(const char* name, Value v) {
        m_hash.insert(QString::fromLatin1(name), v);
        m_map.insert(QString::fromLatin1(name), v);
    }

    QHash<QString, Value> m_hash;
    ValueMap m_map;
};

// --- numbers ---------------------------------------------------------------------------------------

/// A finite real as an integer; reals beyond the 64-bit range saturate.
qint64 saturate(double d) {
    // The literal rounds to 2^63, the first real that no longer fits, hence ">=". Casting such a
    // real to qint64 would be undefined. NaN passes both comparisons, so callers must exclude it
    // beforehand.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Integers and no value come back untouched; a real becomes an integer. For -2.5, floor gives -3
// and ceil gives -2.
Value floorOrCeil(const Value& value, bool up) {
    const Value n = S::toNum(value);
    if (n.isNone() || n.isInt())
        return n;
    const double d = n.toDouble();
    // Has to come before saturate, whose comparisons do not catch NaN.
    if (!std::isfinite(d))
        fail(QStringLiteral("Cannot round a number that is not finite"));
    return Value(saturate(up ? std::ceil(d) : std::floor(d)));
}

/// A real written with exactly `digits` digits after the point.
QString fixedText(double d, int digits) {
    // From 1e21 upwards `digits` is ignored and the general text form of a real is used. Below
    // that, 2.5 with 2 digits gives "2.50".
    if (std::fabs(d) >= 1e21)
        return S::realToText(d);
    return QString::number(d, 'f', digits);
}

Value roundOrTruncate(const Args& args, bool truncate) {
    const Value& value = arg(args, 0);
    // The text "null" counts as no value, like a real null.
    if (value.isNone() || (value.isText() && value.toText() == QLatin1String("null")))
        return {};
    const auto x = S::toDouble(value);
    if (!x)
        return {};
    const auto places = S::toInt(arg(args, 1));
    double result = *x;
    if (places) {
        const double f = std::pow(10.0, double(*places));
        const double product = *x * f;
        // Very large places make the factor or the product infinite, and dividing back would give
        // no meaningful number, so the result is no value.
        if (!std::isfinite(product))
            return {};
        result = (truncate ? std::trunc(product) : std::round(product)) / f;
    }
    // The third argument decides the kind of the result. Absent or negative, it leaves a real; an
    // integer from 0 to 20 gives a text with exactly that many digits; anything else gives no
    // value. So 2.5 with 1 place and 2 digits becomes the text "2.50".
    const Value& fixed = arg(args, 2);
    if (fixed.isNone())
        return Value(result);
    if (fixed.isInt()) {
        const qint64 n = fixed.toInt();
        if (n < 0)
            return Value(result);
        if (n > 20)
            return {};
        return Value(fixedText(result, int(n)));
    }
    if (fixed.isDouble() && fixed.toDouble() < 0)
        return Value(result);
    return {};
}

// The remainder is never negative, unlike that of the C++ operator. For -7 and 3, "%" gives -1,
// and adding 3 gives 2; -7 and -3 also give 2. A zero divisor gives no value.
Value mod(const Args& args) {
    const auto a = S::toInt(arg(args, 0));
    const auto b = S::toInt(arg(args, 1));
    if (!a || !b || *b == 0)
        return {};
    // The smallest 64-bit integer % -1 overflows, which is undefined in C++. The remainder by -1
    // is 0 for any number, so the division is skipped.
    if (*b == -1)
        return Value(qint64(0));
    qint64 r = *a % *b;
    if (r < 0) {
        // |b| may be 2^63: add it in unsigned arithmetic; the sum is below |b| and fits.
        const quint64 magnitude = *b < 0 ? 0 - quint64(*b) : quint64(*b);
        r = qint64(quint64(r) + magnitude);
    }
    return Value(r);
}

// The operator comes first, then the operands. "~" uses only the first operand, but the table
// registers exactly three arguments, so a third one, possibly null, still has to be passed.
Value bit(const Args& args) {
    const Value& op = arg(args, 0);
    const Value& a = arg(args, 1);
    const Value& b = arg(args, 2);
    if (op.isNone() || a.isNone() || !S::isNumber(a))
        return {};
    const QString operation = textOf(op);
    const bool complement = operation == QLatin1String("~");
    if (!complement && (b.isNone() || !S::isNumber(b)))
        return {};
    const auto x = S::toInt(a);
    // A second operand that passes the number test but has no integer form counts as 0.
    const qint64 y = S::toInt(b).value_or(0);
    if (!x)
        return {};
    if (complement)
        return Value(~*x);
    if (operation == QLatin1String("&"))
        return Value(*x & y);
    if (operation == QLatin1String("|"))
        return Value(*x | y);
    if (operation == QLatin1String("^"))
        return Value(*x ^ y);
    if (operation == QLatin1String("<<") || operation == QLatin1String(">>")) {
        if (y < 0)
            fail(QStringLiteral("Negative shift count"));
        // C++ leaves shifts by 64 or more undefined, so those are answered directly: 0 to the
        // left, and the sign fill (-1 or 0) to the right. The left shift runs on unsigned bits so
        // that a bit may move into the sign position; 1 << 63 gives the smallest integer.
        if (operation == QLatin1String("<<"))
            return Value(y >= 64 ? qint64(0) : qint64(quint64(*x) << y));
        return Value(y >= 64 ? (*x < 0 ? qint64(-1) : qint64(0)) : (*x >> y));
    }
    return {};
}

// Accepts only values that already are numbers and throws for others, numeric texts included.
// Angles are in radians. Input outside a function's domain, such as acos of 2, yields NaN rather
// than an error.
Value trig(const Args& args, double (*f)(double)) {
    const Value& v = arg(args, 0);
    if (!v.isNumber())
        fail(QStringLiteral("Not a number: ") + QLatin1String(Value::kindName(v.kind())));
    return Value(f(v.toNumber()));
}

// Great-circle distance by the haversine formula. The arguments are latitude and longitude of the
// first point, then of the second, in degrees. The constant factor is the sphere's diameter and so
// sets the unit of the result. From (0, 0) to (0, 180) the root is 1 and its arcsine pi/2, giving
// about 20037508, half the circumference.
Value distance(const Args& args) {
    double c[4];
    for (size_t i = 0; i < 4; ++i) {
        const auto d = S::toDouble(arg(args, i));
        if (!d)
            return {};
        c[i] = *d * std::numbers::pi / 180.0;
    }
    const double dLat = std::sin((c[2] - c[0]) / 2);
    const double dLon = std::sin((c[3] - c[1]) / 2);
    return Value(12756274.0 *
                 std::asin(std::sqrt(dLat * dLat + std::cos(c[0]) * std::cos(c[2]) * dLon * dLon)));
}

// --- number formats --------------------------------------------------------------------------------

Value number(const Args& args) {
    // Picks one of two paths. With no flag set, digits are grouped by a fixed pattern with en_US
    // symbols; with a flag set, ICU's NumberFormatter works in the default locale.
    const Value& value = arg(args, 0);
    if (value.isNone())
        return {};
    // A flag counts only when it is a real boolean; the text "true" leaves it off.
    const bool currency = arg(args, 1).isBool() && arg(args, 1).toBool();
    const bool compact = arg(args, 2).isBool() && arg(args, 2).toBool();
    const bool longForm = arg(args, 3).isBool() && arg(args, 3).toBool();

    Value n = value;
    int decimals = 0;
    const QString text = textOf(value);
    // The number of decimals is read off the text form, so a value shows as many as it was written
    // with. "1234.50" allows two, but "#" drops trailing zeros and the output is "1,234.5".
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 2)
        decimals = int(parts[1].size());
    if (!value.isNumber()) {
        const auto d = S::toDouble(value);
        if (!d)
            return {};
        n = Value(*d);
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::getDefault();
    if (!longForm && !currency && !compact) {
        icu::UnicodeString pattern(u"#,###,###,###,###,###,###");
        if (decimals > 0) {
            pattern += u'.';
            for (int i = 0; i < decimals; ++i)
                pattern += u'#';
        }
        icu::DecimalFormatSymbols symbols(icu::Locale("en_US"), status);
        icu::DecimalFormat format(pattern, symbols, status);
        if (U_FAILURE(status))
            fail(QStringLiteral("Number format failed"));
        // ICU would otherwise round halves to the even neighbour.
        format.setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
        icu::UnicodeString out;
        // Integers keep their own overload, since a double cannot hold every integer above 2^53.
        if (n.isInt())
            format.format(int64_t(n.toInt()), out);
        else
            format.format(n.toDouble(), out);
        return Value(fromIcu(out));
    }

    namespace num = icu::number;
    num::LocalizedNumberFormatter formatter = num::NumberFormatter::withLocale(locale);
    // The long form wins over the other two flags: with it set, neither the short notation nor the
    // currency is applied.
    if (longForm) {
        formatter = formatter.notation(num::Notation::compactLong());
    } else {
        if (compact)
            formatter = formatter.notation(num::Notation::compactShort());
        if (currency) {
            UChar code[4] = {0};
            ucurr_forLocale(locale.getName(), code, 4, &status);
            // A default locale without a known currency falls back to USD. The status must be
            // reset, because ICU calls do nothing when handed a status that already reports a
            // failure.
            if (U_FAILURE(status) || code[0] == 0) {
                status = U_ZERO_ERROR;
                code[0] = u'U', code[1] = u'S', code[2] = u'D';
            }
            formatter = formatter.unit(icu::CurrencyUnit(code, status));
        }
    }
    const icu::UnicodeString out = n.isInt() ? formatter.formatInt(n.toInt(), status).toString(status)
                                             : formatter.formatDouble(n.toDouble(), status).toString(status);
    if (U_FAILURE(status))
        fail(QStringLiteral("Number format failed"));
    return Value(fromIcu(out));
}

// --- texts -----------------------------------------------------------------------------------------

Value length(const Value& v) {
    // No value has length 0, a list counts its elements, and everything else is measured by its
    // text form in UTF-16 units, so a character outside the basic plane counts as 2.
    if (v.isNone())
        return Value(qint64(0));
    if (v.isList())
        return Value(qint64(v.asList().size()));
    return Value(qint64(textOf(v).size()));
}

// Measures only texts (in UTF-16 units), lists and maps. Unlike length, it throws for a number or
// a boolean instead of measuring the text form.
Value bytes(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::None:
        return Value(qint64(0));
    case Value::Kind::Text:
        return Value(qint64(v.toText().size()));
    case Value::Kind::List:
        return Value(qint64(v.asList().size()));
    case Value::Kind::Map:
        return Value(qint64(v.asMap().size()));
    default:
        fail(
            QStringLiteral("A value of kind %1 has no length").arg(QLatin1String(Value::kindName(v.kind()))));
    }
}

Value substring(const Args& args) {
    const QString text = S::toStr(arg(args, 0)).value_or(QStringLiteral("null"));
    if (S::isNullOrEmpty(Value(text)))
        return Value(QString());
    const qint64 size = text.size();
    // `end` is exclusive, defaults to the text's size and is capped there, so "hello" with 1 and 3
    // gives "el".
    const qint64 start = S::toInt(arg(args, 1)).value_or(0);
    const qint64 end = std::min(S::toInt(arg(args, 2)).value_or(size), size);
    // A negative start drops that many units from the end and ignores `end`: "hello" with -2 gives
    // "hel". A start of -5 gives an empty text, and -6 throws.
    if (start < 0) {
        if (start < -size)
            fail(QStringLiteral("substring start %1 is beyond the text").arg(start));
        return Value(text.left(size + start));
    }
    // Also covers a start past the text and a negative end. Without it, QString::mid could receive
    // a negative length, and -1 there means "up to the end".
    if (start >= end)
        return Value(QString());
    return Value(text.mid(start, end - start));
}

// An empty affix gives false, although QString itself would answer true.
Value startsOrEndsWith(const Args& args, bool starts) {
    const Value& affix = arg(args, 1);
    if (affix.isNone() || (affix.isText() && affix.toText().isEmpty()))
        return Value(false);
    const auto value = S::toStr(arg(args, 0));
    const auto other = S::toStr(affix);
    if (!value || !other)
        return Value(false);
    return Value(starts ? value->startsWith(*other) : value->endsWith(*other));
}

// The part is taken in its text form. In a list, some item must equal that text as a whole; in a
// text, it may occur anywhere. An empty part is never contained.
Value contains(const Args& args) {
    const Value& value = arg(args, 0);
    const auto part = S::toStr(arg(args, 1));
    if (!part || part->isEmpty())
        return Value(false);
    if (value.isList()) {
        const Value needle(*part);
        for (const Value& item : value.asList())
            if (item == needle)
                return Value(true);
        return Value(false);
    }
    if (value.isText())
        return Value(value.toText().contains(*part));
    return Value(false);
}

Value replace(const Args& args) {
    const Value& value = arg(args, 0);
    const auto from = S::toStr(arg(args, 1));
    const auto to = S::toStr(arg(args, 2));
    // Both kinds of bad input are logged, but they end differently: a value that is no text
    // throws, while a text with an unusable `from` or `to` comes back unchanged.
    if (!value.isText() || !from || !to) {
        Log::exception(QStringLiteral("replace: cannot replace in a value of kind ") +
                           QLatin1String(Value::kindName(value.kind())) +
                           (from && to ? QString() : QStringLiteral(" (from or to has no text)")),
                       QStringLiteral("eval"));
        if (!value.isText())
            fail(QStringLiteral("replace needs a text"));
        return value;
    }
    const QString& text = value.toText();
    // An empty `from` matches at each gap between characters and at both ends: "ab" with "-" gives
    // "-a-b-".
    if (from->isEmpty()) {
        QString out;
        out.reserve(text.size() + (text.size() + 1) * to->size());
        for (const QChar c : text) {
            out += *to;
            out += c;
        }
        out += *to;
        return Value(out);
    }
    QString out = text;
    return Value(out.replace(*from, *to));
}

/// Backtracking steps a user pattern may take on one match before it gives up.
constexpr int kRegexMatchLimit = 1'000'000;

Value regex(const Args& args) {
    const QString text = S::toStr(arg(args, 0)).value_or(QStringLiteral("null"));
    const QString pattern = textOf(arg(args, 1));
    // PCRE accepts the limit only at the very start of the pattern, so it is put in front. A match
    // that reaches the limit reports no match, the same as text that does not fit.
    const QRegularExpression re(QStringLiteral("(*LIMIT_MATCH=%1)").arg(kRegexMatchLimit) + pattern);
    if (!re.isValid())
        fail(QStringLiteral("Invalid pattern: ") + re.errorString());
    const Value& modeValue = arg(args, 2);
    // "has" answers with the texts "true" and "false", not booleans. "string" and "first" give the
    // first match or the text "null", and "all" joins the matches with ", " and is empty when
    // there are none. Any other mode gives no value.
    const QString mode = modeValue.isNone() ? QStringLiteral("has") : textOf(modeValue);
    if (mode == QLatin1String("has"))
        return Value(re.match(text).hasMatch() ? QStringLiteral("true") : QStringLiteral("false"));
    if (mode == QLatin1String("string") || mode == QLatin1String("first")) {
        const auto m = re.match(text);
        return Value(m.hasMatch() ? m.captured(0) : QStringLiteral("null"));
    }
    if (mode == QLatin1String("all")) {
        QStringList matches;
        auto it = re.globalMatch(text);
        while (it.hasNext())
            matches << it.next().captured(0);
        return Value(matches.join(QLatin1String(", ")));
    }
    return {};
}

// --- dates -----------------------------------------------------------------------------------------

Value toDate(const Args& args) {
    const Value& value = arg(args, 0);
    if (value.isNone())
        return {};
    auto pattern = [&](size_t i) {
        // Lets "YYYY" and "yyyy" mean the same in both patterns.
        QString p = textOf(arg(args, i));
        return p.replace(QLatin1Char('Y'), QLatin1Char('y'));
    };
    const QString input = pattern(1);
    const QString output = pattern(2);
    std::optional<DateTime> date;
    if (S::isNumber(value)) {
        const Value n = S::toNum(value);
        if (!n.isInt())
            fail(QStringLiteral("toDate needs whole milliseconds"));
        const qint64 ms = n.toInt();
        constexpr qint64 kMaxMillis = 8'640'000'000'000'000;
        // The bound also protects the conversion to microseconds below: 8.64e15 * 1000 is 8.64e18,
        // still under the 64-bit maximum of about 9.22e18.
        if (ms > kMaxMillis || ms < -kMaxMillis)
            fail(QStringLiteral("toDate milliseconds out of range"));
        date = DateTime{ms * 1000, false};
    } else if (value.isText()) {
        date = S::toDate(value, input);
    }
    // `date` is still empty here for a value that is neither a number nor a text, and toChar
    // receives it that way.
    return Value(S::toChar(date, output));
}

// --- hash and encryption ---------------------------------------------------------------------------

Value hash(const Args& args) {
    const Value& text = arg(args, 0);
    // The HASHKEY setting is consulted only when the key argument has no text form; an empty text
    // counts as a given key.
    std::optional<QString> key = S::toStr(arg(args, 1));
    if (!key)
        key = EvalServices::current().setting(QStringLiteral("HASHKEY"));
    if (!key || !text.isText())
        return {};
    return Value(Cryptography::hash(*key, text.toText()));
}

// Unlike hash, there is no fallback key: without one the result is no value. A null text is passed
// on to the cipher, while a number is not converted and gives no value. The same holds for
// decrypt.
Value encrypt(const Args& args) {
    const Value& text = arg(args, 0);
    const auto key = S::toStr(arg(args, 1));
    if (!key || !(text.isText() || text.isNone()))
        return {};
    return Value(Cryptography::encrypt(*key, text.text()));
}

Value decrypt(const Args& args) {
    const Value& text = arg(args, 0);
    const auto key = S::toStr(arg(args, 1));
    if (!key || !(text.isText() || text.isNone()))
        return {};
    return Value(Cryptography::decrypt(*key, text.text()));
}

// --- the table -------------------------------------------------------------------------------------

Table buildTable() {
    Table t;
    // The inner lambda selects the double version; std::acos is overloaded, so its bare name could
    // not serve as the function pointer.
    t.add({"acos"}, 1, 1, [](const Args& a) { return trig(a, [](double x) { return std::acos(x); }); });
    t.add({"asin"}, 1, 1, [](const Args& a) { return trig(a, [](double x) { return std::asin(x); }); });
    t.add({"atan"}, 1, 1, [](const Args& a) { return trig(a, [](double x) { return std::atan(x); }); });
    t.add({"cos"}, 1, 1, [](const Args& a) { return trig(a, [](double x) { return std::cos(x); }); });
    t.add({"sin"}, 1, 1, [](const Args& a) { return trig(a, [](double x) { return std::sin(x); }); });
    t.add({"tan"}, 1, 1, [](const Args& a) { return trig(a, [](double x) { return std::tan(x); }); });
    t.add({"bit"}, 3, 3, bit);
    t.add({"bytes"}, 1, 1, [](const Args& a) { return bytes(a[0]); });
    // Compares the first argument with up to ten pairs of match and result, and the first hit
    // wins: 1 + 2 * 10 = 21 arguments. There is no default; a lone last argument is compared like
    // any other match value, and its missing result reads as no value.
    t.add({"case"}, 1, 21, [](const Args& a) {
        for (size_t i = 1; i < 21; i += 2)
            if (a[0] == arg(a, i))
                return arg(a, i + 1);
        return Value();
    });
    t.add({"ceil"}, 1, 1, [](const Args& a) { return floorOrCeil(a[0], true); });
    t.add({"floor"}, 1, 1, [](const Args& a) { return floorOrCeil(a[0], false); });
    t.add({"contains"}, 2, 2, contains);
    t.add({"decrypt"}, 2, 2, decrypt);
    t.add({"encrypt"}, 2, 2, encrypt);
    t.add({"distance"}, 4, 4, distance);
    t.add({"endsWith", "endswith"}, 2, 2, [](const Args& a) { return startsOrEndsWith(a, false); });
    t.add({"startsWith", "startswith"}, 2, 2, [](const Args& a) { return startsOrEndsWith(a, true); });
    t.add({"hash"}, 1, 2, hash);
    // Both branches arrive already evaluated; only the choice happens here. A condition without a
    // boolean form selects the third argument.
    t.add({"if"}, 3, 3, [](const Args& a) { return S::toBool(a[0]).value_or(false) ? a[1] : a[2]; });
    t.add({"isBool", "isbool", "isBoolean", "isboolean"}, 1, 1,
          [](const Args& a) { return Value(S::isBool(a[0])); });
    t.add({"isNull", "isnull"}, 1, 1, [](const Args& a) { return Value(a[0].isNone()); });
    t.add({"isNullOrEmpty", "isnullorempty", "noe"}, 1, 1,
          [](const Args& a) { return Value(S::isNullOrEmpty(a[0])); });
    t.add({"isNum", "isnum", "isNumeric", "isnumeric"}, 1, 1,
          [](const Args& a) { return Value(S::isNumber(a[0])); });
    // Joins without a separator and skips arguments that have no text form.
    t.add({"join"}, 1, 11, [](const Args& a) {
        QString out;
        for (const Value& v : a)
            if (const auto s = S::toStr(v))
                out += *s;
        return Value(out);
    });
    t.add({"length"}, 1, 1, [](const Args& a) { return length(a[0]); });
    t.add({"mod"}, 2, 2, mod);
    t.add({"number"}, 3, 4, number);
    // When the first argument is usable, its text form is returned rather than the value itself;
    // the fallback keeps its kind.
    t.add({"nvl"}, 2, 2, [](const Args& a) {
        const auto s = S::toStr(a[0]);
        if (S::isNullOrEmpty(Value(s)))
            return a[1];
        return Value(*s);
    });
    // A plain value among the functions, so expressions use it without a call.
    t.addValue("pi", Value(std::numbers::pi));
    t.add({"regex"}, 3, 3, regex);
    t.add({"replace"}, 3, 3, replace);
    t.add({"round"}, 2, 3, [](const Args& a) { return roundOrTruncate(a, false); });
    t.add({"truncate"}, 2, 3, [](const Args& a) { return roundOrTruncate(a, true); });
    t.add({"substring"}, 1, 3, substring);
    t.add({"toBool", "tobool", "toBoolean", "toboolean"}, 1, 1,
          [](const Args& a) { return Value(S::toBool(a[0])); });
    t.add({"toDate", "todate"}, 0, 3, toDate);
    t.add({"toLower", "tolower"}, 1, 1, [](const Args& a) {
        const auto s = S::toStr(a[0]);
        return s ? Value(s->toLower()) : a[0];
    });
    t.add({"toUpper", "toupper"}, 1, 1, [](const Args& a) {
        const auto s = S::toStr(a[0]);
        return s ? Value(s->toUpper()) : a[0];
    });
    t.add({"toNum", "tonum", "toNumber", "tonumber"}, 1, 1, [](const Args& a) { return S::toNum(a[0]); });
    t.add({"toStr", "tostr", "toString", "tostring"}, 1, 1,
          [](const Args& a) { return Value(S::toStr(a[0])); });
    return t;
}

// The static is initialised on the first call and lives until the program ends, so references
// handed out by the Eval accessors stay valid.
const Table& table() {
    static const Table t = buildTable();
    return t;
}

} // namespace

const ValueMap& Eval::functions() {
    return table().m_map;
}

const QHash<QString, Value>& Eval::functionTable() {
    return table().m_hash;
}

} // namespace vyn
