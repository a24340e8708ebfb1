/*
 * Converts loosely typed values to and from text, numbers, booleans, dates, enumerated names and
 * data URIs, and replaces emoji names in text. A value that is not already of the wanted kind is
 * turned into its text form first, and a reader for literals or dates then has to match the whole
 * of that text. Input that can't be read gives an empty optional or a none value, which the
 * callers pass on or replace by a default.
 */
#include "helper/s.h"

#include "helper/date_format.h"
#include "helper/emoji_table.h"
#include "helper/log.h"

#include <QDate>
#include <QDateTime>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vyn {

namespace {

const QString kStringsCaller = QStringLiteral("S");

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Gives -1 for a character that is no hexadecimal digit. The integer reader also compares the
// result with its base, so 'a' (10) is refused in a decimal number.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

/// Reads a real literal (digits, optional point and fraction, optional exponent, or NaN/Infinity)
/// after an optional sign. The whole of `t` must be the literal.
std::optional<double> readRealLiteral(QStringView t) {
    // The form is checked by hand before the conversion, because std::from_chars would also take
    // words such as "inf" and "nan"; here only the exact spellings "NaN" and "Infinity" count.
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    const QStringView body = t.mid(i);
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    qsizetype intDigits = 0;
    qsizetype fracDigits = 0;
    qsizetype j = i;
    while (j < t.size() && isAsciiDigit(t[j])) {
        ++j;
        ++intDigits;
    }
    if (j < t.size() && t[j] == QLatin1Char('.')) {
        ++j;
        while (j < t.size() && isAsciiDigit(t[j])) {
            ++j;
            ++fracDigits;
        }
    }
    // A digit on one side of the point is enough: "5." and ".5" pass, "." alone doesn't.
    if (intDigits == 0 && fracDigits == 0)
        return std::nullopt;
    if (j < t.size() && (t[j] == QLatin1Char('e') || t[j] == QLatin1Char('E'))) {
        ++j;
        if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-')))
            ++j;
        qsizetype expDigits = 0;
        while (j < t.size() && isAsciiDigit(t[j])) {
            ++j;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (j != t.size())
        return std::nullopt;
    const QByteArray ascii = t.toLatin1();
    double out = 0;
    const char* begin = ascii.constData();
    // std::from_chars accepts a leading minus but no plus. Only ASCII characters got past the
    // checks above, so toLatin1() lost nothing.
    if (*begin == '+')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, ascii.constData() + ascii.size(), out);
    if (end != ascii.constData() + ascii.size())
        return std::nullopt;
    // Overflow and underflow give infinity and zero, as a reader of real literals should.
    if (ec == std::errc::result_out_of_range) {
        const bool hugeExponent = ascii.contains("e") || ascii.contains("E") || ascii.size() > 300;
        if (!hugeExponent)
            return std::nullopt;
        // At most one of the two letters occurs and the other search gives -1, so the larger index
        // is the exponent's place. The sign after it tells the direction: "1e999" becomes infinity
        // and "1e-999" becomes 0.
        const qsizetype e = std::max(ascii.indexOf('e'), ascii.indexOf('E'));
        const bool tiny = e >= 0 && ascii.at(e + 1) == '-';
        const double mag = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -mag : mag;
    }
    return out;
}

/// Reads a decimal or hexadecimal integer after an optional sign; `overflow` tells that the digits
/// were a decimal integer outside the 64-bit range.
std::optional<qint64> readIntLiteral(QStringView t, bool* overflow = nullptr) {
    if (overflow)
        *overflow = false;
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    // More than two characters must be left, so a bare "0x" is read as decimal and fails at the x.
    const bool hex = t.size() - i > 2 && t[i] == QLatin1Char('0') &&
                     (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'));
    const int base = hex ? 16 : 10;
    if (hex)
        i += 2;
    // Accumulate negatively so that the minimum 64-bit integer fits.
    qint64 acc = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (; i < t.size(); ++i) {
        const int d = hexDigit(t[i]);
        if (d < 0 || d >= base)
            return std::nullopt;
        // Tested before multiplying, since signed overflow is undefined. With acc at
        // -922337203685477580, the digit 8 gives (limit + 8) / 10 = -922337203685477580 and
        // passes; the digit 9 gives -922337203685477579, which acc is below, so the number doesn't
        // fit.
        if (acc < (limit + d) / base) {
            if (overflow) {
                // Keep checking that the rest are digits: only then is it a (big) integer text.
                bool allDigits = true;
                for (qsizetype k = i; k < t.size(); ++k)
                    allDigits = allDigits && hexDigit(t[k]) >= 0 && hexDigit(t[k]) < base;
                *overflow = allDigits && !hex;
            }
            return std::nullopt;
        }
        acc = acc * base - d;
    }
    // The lowest value has no positive counterpart: "9223372036854775808" leaves acc equal to the
    // limit, and negating that would overflow.
    if (!negative) {
        if (acc == limit) {
            if (overflow)
                *overflow = !hex;
            return std::nullopt;
        }
        acc = -acc;
    }
    return acc;
}

QString twoDigits(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString listToText(const ValueList& list);
QString mapToText(const ValueMap& map);

// A none inside a list or map is written "null"; toStr() catches a none at the top before coming
// here. Texts get no quotes, so the form can't be read back for certain: "[a, b]" may stand for
// one text or two.
QString textForm(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::None:
        return QStringLiteral("null");
    case Value::Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Int:
        return QString::number(v.toInt());
    case Value::Kind::Double:
        return S::realToText(v.toDouble());
    case Value::Kind::Text:
        return v.toText();
    case Value::Kind::List:
        return listToText(v.asList());
    case Value::Kind::Map:
        return mapToText(v.asMap());
    case Value::Kind::Date:
        return S::dateToText(v.toDate());
    case Value::Kind::Func:
        return QStringLiteral("Closure: ") + v.function()->name;
    case Value::Kind::Obj:
        return v.objectPtr()->toText();
    }
    return {};
}

QString listToText(const ValueList& list) {
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += textForm(list[i]);
    }
    return out + QLatin1Char(']');
}

QString mapToText(const ValueMap& map) {
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto& [k, v] : map) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += k + QStringLiteral(": ") + textForm(v);
    }
    return out + QLatin1Char('}');
}

/// The boolean word of a value: its text form, trimmed and lower-cased.
std::optional<QString> boolWord(const Value& value) {
    auto text = S::toStr(value);
    if (!text)
        return std::nullopt;
    return text->trimmed().toLower();
}

// Captures 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone and 9 to 11 its
// sign, hours and minutes. A time part left out counts as 0, because toInt() of an empty capture
// is 0. With a zone the result is in UTC, without one it is local time.
std::optional<DateTime> readIso(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    qint64 fraction = 0;
    if (m.hasCaptured(7)) {
        // Microseconds: the first six digits, the seventh rounds.
        QString digits = m.captured(7);
        // The rounding digit is looked at before the text is cut: ".5" gives 500000 and ".1234567"
        // gives 123457. A carry to 1000000 needs no care, as the fraction is added to a count of
        // microseconds.
        const bool roundUp = digits.size() > 6 && digits[6] >= QLatin1Char('5');
        digits = digits.left(6).leftJustified(6, QLatin1Char('0'));
        fraction = digits.toLongLong() + (roundUp ? 1 : 0);
    }
    if (month < 1 || month > 12)
        return std::nullopt;
    // Days and times beyond their range roll over, as calendar arithmetic does.
    QDate date(year, month, 1);
    if (!date.isValid())
        return std::nullopt;
    date = date.addDays(day - 1);
    // Hours from 24 on spill into the date: 25:00 is 90000 seconds, one day and 3600 seconds over.
    const qint64 seconds = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    date = date.addDays(seconds / 86400);
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    const bool utc = m.hasCaptured(8) && !m.captured(8).isEmpty();
    if (utc) {
        qint64 offsetSeconds = 0;
        if (m.hasCaptured(9)) {
            offsetSeconds = qint64(m.captured(10).toInt()) * 3600 + qint64(m.captured(11).toInt()) * 60;
            if (m.captured(9) == QLatin1String("-"))
                offsetSeconds = -offsetSeconds;
        }
        // The offset is taken away to reach UTC: 12:00+02:00 becomes 10:00. Dividing to whole
        // seconds loses nothing, since the fraction is kept apart and added last.
        const QDateTime dt(date, time, Qt::UTC);
        return DateTime{(dt.toMSecsSinceEpoch() / 1000 - offsetSeconds) * 1000000 + fraction, true};
    }
    return DateTime{DateFormat::localMillis(date, time) * 1000 + fraction, false};
}

} // namespace

bool EnumValue::equals(const Object& other) const {
    const auto* o = dynamic_cast<const EnumValue*>(&other);
    return o && o->m_type == m_type && o->m_name == m_name;
}

// Writes the shortest digits that read back as the same double. Zero and magnitudes from 1e-6 up
// to, but not including, 1e21 are written out in full, others with an exponent. In the full form a
// whole number gets ".0" (5 becomes "5.0"), which keeps it apart from an integer.
QString S::realToText(double d) {
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double mag = std::fabs(d);
    if (mag == 0 || (mag >= 1e-6 && mag < 1e21)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        QString out = QString::fromLatin1(buf, r.ptr - buf);
        if (!out.contains(QLatin1Char('.')))
            out += QStringLiteral(".0");
        return out;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    QString out = QString::fromLatin1(buf, r.ptr - buf);
    // "1e-07" -> "1e-7": no leading zeros in the exponent.
    const qsizetype e = out.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Skips the e and the sign, which std::to_chars always writes in scientific form. The loop
        // leaves at least one digit.
        QString exponent = out.mid(e + 2);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        out = out.left(e + 2) + exponent;
    }
    return out;
}

QString S::dateToText(const DateTime& date) {
    const qint64 micros = date.micros;
    // Rounds towards minus infinity so that the microseconds left over stay within 0 to 999 before
    // 1970 too: -1 gives ms = -1 and us = 999, where plain division would give 0 and -1.
    qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const int us = int(micros - ms * 1000);
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, date.utc ? Qt::UTC : Qt::LocalTime);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Up to four digits the year is padded to four, -44 becoming "-0044". Longer years carry a
    // sign and at least six digits, 12345 becoming "+012345", a form that readIso() takes back.
    QString year;
    const int y = d.year();
    if (y >= 0 && y <= 9999)
        year = QString::number(y).rightJustified(4, QLatin1Char('0'));
    else if (y < 0 && y >= -9999)
        year = QLatin1Char('-') + QString::number(-y).rightJustified(4, QLatin1Char('0'));
    else
        year = (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QString::number(std::abs(y)).rightJustified(6, QLatin1Char('0'));
    QString out = year + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day()) +
                  QLatin1Char(' ') + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) +
                  QLatin1Char(':') + twoDigits(t.second()) + QLatin1Char('.') +
                  QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
    if (us != 0)
        out += QString::number(us).rightJustified(3, QLatin1Char('0'));
    if (date.utc)
        out += QLatin1Char('Z');
    return out;
}

// Keeps a none apart from the text "null", which textForm() would make of it.
std::optional<QString> S::toStr(const Value& value) {
    if (value.isNone())
        return std::nullopt;
    return textForm(value);
}

// Integers are tried first so that they stay exact. A decimal beyond 64 bits is then read as a
// real, "9223372036854775808" giving about 9.22e18; a hexadecimal text that is too large fits
// neither reader and gives none.
Value S::parseNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool overflow = false;
    if (auto i = readIntLiteral(t, &overflow))
        return *i;
    if (auto d = readRealLiteral(t))
        return *d;
    return {};
}

std::optional<double> S::parseReal(const QString& text) {
    return readRealLiteral(QStringView(text).trimmed());
}

Value S::toNum(const Value& value) {
    if (value.isNone())
        return {};
    if (value.isNumber())
        return value;
    const QString text = textForm(value);
    if (text.isEmpty() || text == QLatin1String("null"))
        return {};
    return parseNumber(text);
}

// Text with a fraction is rounded like a real: "2.5" gives 3 and "-2.5" gives -3. NaN and the
// infinities give none instead of being clamped.
std::optional<qint64> S::toInt(const Value& value) {
    if (value.isNone())
        return std::nullopt;
    if (value.isInt())
        return value.toInt();
    const Value n = toNum(value);
    if (n.isInt())
        return n.toInt();
    if (!n.isDouble())
        return std::nullopt;
    const double d = n.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    // The bounds below are doubles, and 9223372036854775807.0 is really 2^63. The test has to be
    // >= to keep that value, one too large for qint64, from the cast.
    const double r = std::round(d); // halves away from zero
    // Reals beyond the 64-bit range clamp to its ends.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

std::optional<double> S::toDouble(const Value& value) {
    if (isNullOrEmpty(value))
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    return parseReal(textForm(value));
}

// Knows real literals only, so the text "0x10" is no number here although parseNumber() reads it
// as 16. A NaN held as a real counts as a number.
bool S::isNumber(const Value& value) {
    if (value.isDouble())
        return true;
    if (value.isNone())
        return false;
    return parseReal(textForm(value)).has_value();
}

bool S::isPercentage(const Value& value) {
    if (!value.isText())
        return false;
    const QString& t = value.toText();
    if (!t.endsWith(QLatin1Char('%')))
        return false;
    // "12.5%" is tested as "12.5". Blanks before the sign do no harm, since parseReal() trims; a
    // blank after it has already failed at endsWith().
    return isNumber(t.left(t.indexOf(QLatin1Char('%'))));
}

// Goes by the text form, so the integer 1 is true, while the real 1.0 has the form "1.0" and gives
// none.
std::optional<bool> S::toBool(const Value& value) {
    if (value.isNone())
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    const auto word = boolWord(value);
    if (word == QLatin1String("true") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Takes two words more than toBool(): "yes" and "no" pass here, so a true answer doesn't promise
// that toBool() gives a value.
bool S::isBool(const Value& value) {
    if (value.isNone())
        return false;
    if (value.isBool())
        return true;
    static const QStringList words{QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"),
                                   QStringLiteral("true"),  QStringLiteral("1"), QStringLiteral("yes")};
    const auto word = boolWord(value);
    return word && words.contains(*word);
}

// Besides a none, only texts and lists can count as empty; an empty map gives false.
bool S::isNullOrEmpty(const Value& value) {
    if (value.isNone())
        return true;
    if (value.isText())
        return value.toText() == QLatin1String("null") || value.toText().trimmed().isEmpty();
    if (value.isList())
        return value.asList().empty();
    return false;
}

std::optional<DateTime> S::toDate(const Value& datetime, const QString& format) {
    if (isNullOrEmpty(datetime))
        return std::nullopt;
    if (datetime.isDate())
        return datetime.toDate();
    // An integer can be a date too: 20240105 has a text form that readIso() takes as 5 January
    // 2024.
    const QString text = textForm(datetime);
    // A null format means that none was given; an empty one that isn't null is still tried. When
    // the pattern doesn't fit, the ISO reading below gets its turn.
    if (!format.isNull()) {
        if (auto d = DateFormat::parse(text, format))
            return d;
        Log::debug(QStringLiteral("Unable to read date \"%1\" with the pattern \"%2\"").arg(text, format),
                   QStringLiteral("S.toDate"));
    }
    if (auto d = readIso(text))
        return d;
    Log::debug(QStringLiteral("Invalid date format: ") + text, QStringLiteral("S.toDate"));
    return std::nullopt;
}

std::optional<QString> S::toChar(const std::optional<DateTime>& date, const QString& format) {
    if (!date)
        return std::nullopt;
    if (format.isNull())
        return dateToText(*date);
    auto out = DateFormat::format(*date, format);
    if (!out)
        Log::debug(QStringLiteral("Unable to format a date with the pattern ") + format,
                   QStringLiteral("S.toChar"));
    return out;
}

std::optional<QString> S::fromEnum(const Value& value) {
    const auto text = toStr(value);
    if (!text)
        return std::nullopt;
    // "TimeUnit.day" gives "day". Without a dot lastIndexOf() is -1, so the cut starts at 0 and
    // the whole text is kept.
    return text->mid(text->lastIndexOf(QLatin1Char('.')) + 1);
}

// Compares the short names, case included; the first match wins, and a none in the list never
// matches.
Value S::toEnum(const QString& text, const ValueList& values) {
    for (const Value& v : values)
        if (fromEnum(v) == text)
            return v;
    return {};
}

Value S::mapVal(const Value& map, const QString& key, const Value& defaultValue) {
    if (map.isNone())
        return defaultValue;
    if (!map.isMap()) {
        Log::debug(QStringLiteral("Not a map: ") + textForm(map), QStringLiteral("S.mapVal"));
        return defaultValue;
    }
    // A key that is present wins even when its value is none; the default covers a missing key,
    // not an empty entry.
    if (const Value* entry = map.asMap().find(key))
        return *entry;
    return defaultValue;
}

std::optional<qint64> S::mapInt(const Value& map, const QString& key) {
    const Value v = mapVal(map, key);
    // The check narrows what toInt() would take: text that is no real literal, such as "0x10",
    // gives none.
    return isNumber(v) ? toInt(v) : std::nullopt;
}

std::optional<bool> S::mapBoo(const Value& map, const QString& key, std::optional<bool> defaultValue) {
    const Value v = mapVal(map, key, Value(defaultValue));
    // The inner test catches the words that isBool() lets through and toBool() doesn't read, so
    // "yes" ends up as the default.
    if (isBool(v))
        if (auto b = toBool(v))
            return b;
    return defaultValue;
}

Value S::item(const Value& value, qint64 index) {
    if (!value.isList())
        return {};
    const ValueList& list = value.asList();
    if (index < 0 || index >= qint64(list.size()))
        return {};
    return list[size_t(index)];
}

QString S::newId(const QString& prefix) {
    // Made in one block of exactly its length: every element without an id of its own keeps one for
    // its lifetime, and appending to the prefix would leave room to grow in each.
    const QByteArray hex = QUuid::createUuid().toByteArray(QUuid::Id128);
    // The block starts uninitialized, so the two copies must fill it exactly: the prefix, then the
    // 32 hexadecimal digits that Id128 writes without braces or dashes.
    QString id(prefix.size() + hex.size(), Qt::Uninitialized);
    QChar* out = std::copy(prefix.cbegin(), prefix.cend(), id.data());
    for (const char c : hex)
        *out++ = QLatin1Char(c);
    return id;
}

// Replaces one for one, so the length stays the same and different texts may meet: "a b" and "a/b"
// both give "a-b". Dots are kept.
QString S::toSafeFileName(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case '?':
        case ':':
        case '"':
        case '*':
        case '|':
        case '/':
        case '\\':
        case '<':
        case '>':
        case '+':
        case '[':
        case ']':
        case ' ':
            c = QLatin1Char('-');
            break;
        default:
            break;
        }
    }
    return out;
}

std::optional<QString> S::fromBase64(const Value& value) {
    QByteArray bytes;
    if (value.isText()) {
        QByteArray text = value.toText().toLatin1();
        // Four base64 characters carry three bytes, so a single one left over can't hold a byte.
        // Two or three left over only lack their padding: "YWI" becomes "YWI=" and decodes to
        // "ab".
        if (text.size() % 4 == 1)
            return std::nullopt;
        while (text.size() % 4 != 0)
            text.append('=');
        // Accept the URL-safe alphabet beside the standard one.
        text.replace('-', '+').replace('_', '/');
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes = *decoded;
        // A non-ASCII character was turned into '?' by toLatin1: reject it.
        for (QChar c : value.toText())
            if (c.unicode() > 127)
                return std::nullopt;
    } else if (value.isList()) {
        // A list is taken as the bytes themselves, with no base64 step: [104, 105] gives "hi".
        for (const Value& b : value.asList()) {
            if (!b.isInt() || b.toInt() < 0 || b.toInt() > 255)
                return std::nullopt;
            bytes.append(char(b.toInt()));
        }
    } else {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that does its work on conversion to QString, so hasError() has to
    // come after this line. With Stateless, a sequence cut off at the end counts as an error too.
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

std::optional<DataUri> S::toDataUri(const QString& text) {
    if (!text.trimmed().toLower().startsWith(QLatin1String("data:")))
        return std::nullopt;
    return DataUri::parse(text);
}

QString S::mimetype(const QString& name) {
    QString path = name;
    const QUrl url(name);
    // A one-letter scheme is taken for a drive, as in "C:/a.png", and the name stays a path. For a
    // longer scheme path() leaves out the query and fragment, which would spoil the file ending.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        path = url.path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString file = path.mid(slash + 1);
    if (!file.contains(QLatin1Char('.')))
        return {};
    static const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(file);
    if (types.isEmpty())
        return {};
    return types.first().name();
}

QString S::emoji(const QString& shortName) {
    return EmojiTable::lookup(shortName);
}

namespace {

/// A blank as the emoji pattern's `\s` knows it: the ASCII white space only.
bool emojiBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

/// The emoji for the piece `whole` (colons included), or the piece itself.
QString emojiPiece(QStringView whole) {
    // A piece may be plain words between two colons, such as ":see this:", or hold a further
    // colon, as "::one:" does; both come back unchanged. The name is lower-cased because the
    // table's lookup expects that.
    if (whole.size() > 2 && whole.front() == QLatin1Char(':') && whole.back() == QLatin1Char(':') &&
        std::none_of(whole.begin(), whole.end(), emojiBlank)) {
        const QStringView inner = whole.mid(1, whole.size() - 2);
        if (!inner.contains(QLatin1Char(':'))) {
            const QString e = EmojiTable::lookup(inner.toString().toLower());
            if (!e.isEmpty())
                return e;
        }
    }
    return whole.toString();
}

} // namespace

// The pieces are those of the pattern (?=:)([^\s])(.*?)([^\s])(:) matched left to right, found in one
// pass: a piece ends at the first colon, two or more places on, that follows a non-blank, unless a line
// ends first. When a line ends (or the text) before a piece from one colon ends, no colon before that
// point starts one either, so the search goes on past it. (A regular expression tried again from every
// colon of a long line without a piece takes minutes for a megabyte.)
QString S::parseEmojis(const QString& text) {
    // The pattern matches nothing in text that is not valid UTF-16.
    if (!text.isValidUtf16())
        return text;
    const qsizetype size = text.size();
    QString out;
    qsizetype last = 0;
    qsizetype start = text.indexOf(QLatin1Char(':'));
    while (start >= 0) {
        qsizetype end = -1;
        qsizetype at = start + 1;
        for (; at < size; ++at) {
            const QChar c = text.at(at);
            if (c == QLatin1Char('\n'))
                break;
            if (c == QLatin1Char(':') && at >= start + 2 && !emojiBlank(text.at(at - 1))) {
                end = at;
                break;
            }
        }
        // No piece starts from this colon. At the end of the text the search is over; at a line
        // end it goes on with the next colon after the break.
        if (end < 0) {
            if (at >= size)
                break;
            start = text.indexOf(QLatin1Char(':'), at + 1);
            continue;
        }
        // The text since the last piece goes in first, then the piece. In "a :one: b" start is 2
        // and end is 6: "a " is copied, the emoji follows and last becomes 7. The closing colon is
        // used up and can't open another piece.
        out += QStringView(text).mid(last, start - last);
        out += emojiPiece(QStringView(text).mid(start, end + 1 - start));
        last = end + 1;
        start = text.indexOf(QLatin1Char(':'), last);
    }
    // A piece sets `last` to 3 or more, so 0 means that none was found.
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

std::optional<qint64> S::toVersionNumber(const Value& value) {
    auto text = toStr(value);
    if (!text)
        return std::nullopt;
    // Only the plus sign goes, not what follows it: "1.2.3+45" becomes "1.2.345". Parts after the
    // third are ignored.
    const QStringList parts = text->remove(QLatin1Char('+')).split(QLatin1Char('.'));
    if (parts.size() < 3)
        return std::nullopt;
    qint64 numbers[3];
    for (int i = 0; i < 3; ++i) {
        auto n = readIntLiteral(QStringView(parts[i]).trimmed());
        if (!n)
            return std::nullopt;
        numbers[i] = *n;
    }
    // "1.2.3" gives 100000 + 2000 + 3 = 102003. The numbers sort like the versions while the
    // second part stays below 100 and the third below 1000; "1.100.0" equals "2.0.0".
    return numbers[0] * 100000 + numbers[1] * 1000 + numbers[2];
}

// Splits at the first comma: the type and its parameters stand before it, the data after it. The
// data is checked but kept as written; contentAsBytes() decodes it.
std::optional<DataUri> DataUri::parse(const QString& text) {
    if (!text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','), 5);
    if (comma < 0)
        return std::nullopt;
    const QString header = text.mid(5, comma - 5);
    DataUri uri;
    uri.data = text.mid(comma + 1);
    for (QChar c : header)
        if (c.isSpace() || c.unicode() < 0x20)
            return std::nullopt;
    QStringList parts = header.split(QLatin1Char(';'));
    const QString type = parts.takeFirst();
    if (!type.isEmpty()) {
        // Both sides of the slash need a character, so "image/" and "/png" are refused. An empty
        // type skips this and leaves the member at its initial value.
        const qsizetype slash = type.indexOf(QLatin1Char('/'));
        if (slash <= 0 || slash == type.size() - 1)
            return std::nullopt;
        uri.mimeType = type;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        // The marker counts in last place only. Anywhere else "base64" is read as a parameter and,
        // having no equals sign, makes the whole text fail.
        if (i == parts.size() - 1 && p.compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0) {
            uri.isBase64 = true;
            break;
        }
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return std::nullopt;
        // Parameter values are URL-encoded (RFC 2397): a name may hold blanks, commas and semicolons.
        uri.parameters.append({QUrl::fromPercentEncoding(p.left(eq).toUtf8()),
                               QUrl::fromPercentEncoding(p.mid(eq + 1).toUtf8())});
    }
    for (QChar c : uri.data)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    // Decodes just to check, on a copy brought to the standard alphabet and padded. `uri.data`
    // keeps its own spelling, so contentAsBytes() has to repeat these steps.
    if (uri.isBase64) {
        QByteArray b64 = QByteArray::fromPercentEncoding(uri.data.toLatin1());
        b64.replace('-', '+').replace('_', '/');
        while (b64.size() % 4 != 0)
            b64.append('=');
        if (!QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors))
            return std::nullopt;
    }
    return uri;
}

DataUri DataUri::fromBytes(const QByteArray& bytes, const QString& mimeType) {
    DataUri uri;
    if (!mimeType.isEmpty())
        uri.mimeType = mimeType;
    // The flag and the data belong together, as contentAsBytes() goes by the flag. toBase64()
    // writes ASCII, so the Latin-1 conversion is exact.
    uri.isBase64 = true;
    uri.data = QString::fromLatin1(bytes.toBase64());
    return uri;
}

// Percent codes are decoded first in both forms, because base64 padding may be written that way:
// "YQ%3D%3D" becomes "YQ==" and then "a".
QByteArray DataUri::contentAsBytes() const {
    QByteArray raw = QByteArray::fromPercentEncoding(data.toUtf8());
    if (!isBase64)
        return raw;
    raw.replace('-', '+').replace('_', '/');
    while (raw.size() % 4 != 0)
        raw.append('=');
    return QByteArray::fromBase64(raw);
}

// The marker is written after the parameters, where parse() looks for it. Names and values are
// encoded, so a comma or semicolon inside them can't end a part early; the data goes out as it is
// held.
QString DataUri::toString() const {
    QString out = QStringLiteral("data:") + mimeType;
    for (const auto& [k, v] : parameters)
        out += QLatin1Char(';') + QString::fromLatin1(QUrl::toPercentEncoding(k)) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(v));
    if (isBase64)
        out += QStringLiteral(";base64");
    return out + QLatin1Char(',') + data;
}

} // namespace vyn
