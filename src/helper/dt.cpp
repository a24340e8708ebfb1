/*
 * Does the calendar arithmetic on DateTime values: it reads durations from text, adds them, rounds
 * dates to a unit and writes dates with a pattern. Dates are counts of microseconds with a UTC
 * flag, and the steps that need a calendar go through fieldsOf(), which splits off the part below
 * a millisecond because QDateTime does not hold it. ceil() is built from floor() and add(), so a
 * change to either changes it too.
 */
#include "helper/dt.h"

#include "helper/date_format.h"
#include "helper/s.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vyn {

namespace {

constexpr qint64 kMicrosPerMs = 1000;
constexpr qint64 kMicrosPerSecond = 1000 * kMicrosPerMs;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;

// Rounds towards minus infinity, where plain division would round towards zero; b must be
// positive. For -1500 and 1000 it gives -((1500 + 999) / 1000) = -2, not -1.
qint64 floorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/// The date's calendar fields in its own zone, and the microseconds below the millisecond.
struct Fields {
    QDateTime dt;
    // Stays within 0 to 999 even before 1970, because the millisecond is floored: -1500 splits
    // into -2 ms and 500.
    int micros = 0;
};

Fields fieldsOf(const DateTime& date) {
    const qint64 ms = floorDiv(date.micros, kMicrosPerMs);
    return {QDateTime::fromMSecsSinceEpoch(ms, date.utc ? Qt::UTC : Qt::LocalTime),
            int(date.micros - ms * kMicrosPerMs)};
}

DateTime localAt(QDate day, QTime time = QTime(0, 0)) {
    return DateTime{QDateTime(day, time, Qt::LocalTime).toMSecsSinceEpoch() * kMicrosPerMs, false};
}

} // namespace

TimeUnitDuration TimeUnitDuration::fromString(const QString& text) {
    // Anything that is neither a digit nor an ASCII letter only separates tokens, so "2 hours" and
    // "2hours" read alike. Tokens after the second are ignored.
    static const QRegularExpression tokens(QStringLiteral(R"(\d+|[A-Za-z]+)"));
    auto it = tokens.globalMatch(text.trimmed());
    if (!it.hasNext())
        return {};
    const QString first = it.next().captured(0);
    if (!it.hasNext())
        return {};
    const QString second = it.next().captured(0);
    bool ok = false;
    const qint64 amount = first.toLongLong(&ok);
    // Refuses a first token that is a word or a number too large for 64 bits, and a second token
    // that is a number.
    if (!ok || !second[0].isLetter())
        return {};
    static const std::pair<QStringList, TimeUnit> words[] = {
        {{"ms", "millisecond", "milliseconds"}, TimeUnit::millisecond},
        {{"s", "sec", "second", "seconds"}, TimeUnit::second},
        {{"m", "min", "minute", "minutes"}, TimeUnit::minute},
        {{"h", "hr", "hour", "hours"}, TimeUnit::hour},
        {{"d", "day", "days"}, TimeUnit::day},
        {{"w", "week", "weeks"}, TimeUnit::week},
        {{"mo", "month", "months"}, TimeUnit::month},
        {{"y", "yr", "year", "years"}, TimeUnit::year},
    };
    // Case is dropped before the lookup, so "M" means minutes just as "m" does; months need at
    // least "mo".
    const QString word = second.toLower();
    for (const auto& [names, unit] : words)
        if (names.contains(word))
            return {amount, unit};
    return {};
}

// fromString() knows both the singular names and the plurals made here, so "3 hours" reads back as
// the same duration. Keep its word lists in step with unitName().
QString TimeUnitDuration::toString() const {
    return QString::number(amount) + QLatin1Char(' ') + DT::unitName(timeUnit) +
           (amount > 1 ? QStringLiteral("s") : QString());
}

QString DT::unitName(TimeUnit unit) {
    switch (unit) {
    case TimeUnit::millisecond:
        return QStringLiteral("millisecond");
    case TimeUnit::second:
        return QStringLiteral("second");
    case TimeUnit::minute:
        return QStringLiteral("minute");
    case TimeUnit::hour:
        return QStringLiteral("hour");
    case TimeUnit::day:
        return QStringLiteral("day");
    case TimeUnit::week:
        return QStringLiteral("week");
    case TimeUnit::month:
        return QStringLiteral("month");
    case TimeUnit::year:
        return QStringLiteral("year");
    }
    return {};
}

Value DT::unitValue(TimeUnit unit) {
    return EnumValue::make(QStringLiteral("TimeUnit"), unitName(unit));
}

DateTime DT::add(const DateTime& date, const TimeUnitDuration& duration) {
    const qint64 n = duration.amount;
    // Units up to the week are fixed spans, so a day is 24 hours and the local clock time shifts
    // when the span crosses a daylight-saving change. Months and years go through the calendar
    // instead.
    switch (duration.timeUnit) {
    case TimeUnit::millisecond:
        return {date.micros + n * kMicrosPerMs, date.utc};
    case TimeUnit::second:
        return {date.micros + n * kMicrosPerSecond, date.utc};
    case TimeUnit::minute:
        return {date.micros + n * kMicrosPerMinute, date.utc};
    case TimeUnit::hour:
        return {date.micros + n * kMicrosPerHour, date.utc};
    case TimeUnit::day:
        return {date.micros + n * kMicrosPerDay, date.utc};
    case TimeUnit::week:
        return {date.micros + n * 7 * kMicrosPerDay, date.utc};
    case TimeUnit::month:
    case TimeUnit::year: {
        const Fields f = fieldsOf(date);
        // A year counts as 12 months and so gets the same clamping: 29 February 2024 plus one year
        // is 28 February 2025.
        const qint64 months = duration.timeUnit == TimeUnit::year ? n * 12 : n;
        // Same clock time in the target month; addMonths clamps the day to the month's last day.
        const QDate day = f.dt.date().addMonths(int(months));
        const QDateTime moved(day, f.dt.time(), date.utc ? Qt::UTC : Qt::LocalTime);
        // QDateTime carried whole milliseconds only, so the remainder is put back here.
        return {moved.toMSecsSinceEpoch() * kMicrosPerMs + f.micros, date.utc};
    }
    }
    return date;
}

DateTime DT::floor(const DateTime& date, TimeUnit unit) {
    const Fields f = fieldsOf(date);
    const QDate day = f.dt.date();
    const QTime t = f.dt.time();
    switch (unit) {
    case TimeUnit::millisecond:
        // QTime ends at the millisecond, so rebuilding the date from it is what drops the
        // microseconds.
        return localAt(day, t);
    case TimeUnit::second:
        return localAt(day, QTime(t.hour(), t.minute(), t.second()));
    case TimeUnit::minute:
        return localAt(day, QTime(t.hour(), t.minute()));
    case TimeUnit::hour:
        return localAt(day, QTime(t.hour(), 0));
    case TimeUnit::day:
        return localAt(day);
    case TimeUnit::week: {
        // Days to step back to the start of the week, 0 to 6; adding 7 keeps the dividend from
        // going negative. On a Wednesday (3) with weeks starting on Sunday (7) it is (3 - 7 + 7) %
        // 7 = 3.
        const int back = (day.dayOfWeek() - DateFormat::firstDayOfWeek() + 7) % 7;
        return localAt(day.addDays(-back));
    }
    case TimeUnit::month:
        return localAt(QDate(day.year(), day.month(), 1));
    case TimeUnit::year:
        return localAt(QDate(day.year(), 1, 1));
    }
    return date;
}

DateTime DT::ceil(const DateTime& date, TimeUnit unit) {
    const DateTime start = floor(date, unit);
    // A date already on a boundary is its own ceiling. Otherwise one unit is added and the sum
    // floored: for minutes, a local 10:20:30 becomes 10:21:30 and then 10:21:00.
    if (start.micros < date.micros)
        return floor(add(date, {1, unit}), unit);
    return start;
}

bool DT::isAfter(const DateTime& a, const DateTime& b) {
    // Dates within the same millisecond count as equal: 1999 and 1000 microseconds both floor to
    // 1, so neither is after the other.
    return floorDiv(a.micros, kMicrosPerMs) > floorDiv(b.micros, kMicrosPerMs);
}

QString DT::formatDateTime(const DateTime& date, const QString& pattern) {
    QString p = pattern;
    // Square brackets are another way to mark literal text: "[at]" becomes "'at'", the form the
    // formatter reads.
    p.replace(QLatin1Char('['), QLatin1Char('\'')).replace(QLatin1Char(']'), QLatin1Char('\''));
    // Replace the unquoted word "do" by the day with its ordinal suffix as literal text.
    QString out;
    // Null outside quoted text, otherwise the character that will close it. Quoted text is copied
    // unchanged, so a "do" inside it stays.
    QChar quote;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (c.isLetter() && c.unicode() < 128) {
            qsizetype j = i;
            // Takes the whole run of letters, so "do" counts only when it stands alone and not as
            // part of a longer run.
            while (j < p.size() && p[j].isLetter() && p[j].unicode() < 128)
                ++j;
            const QStringView word = QStringView(p).mid(i, j - i);
            if (word == u"do") {
                const int dayOfMonth = fieldsOf(date).dt.date().day();
                // The day stays a pattern field and only the suffix is quoted: in English, "MMM
                // do" on the 2nd becomes "MMM d'nd'".
                out += QStringLiteral("d'") + DateFormat::ordinalSuffix(dayOfMonth) + QLatin1Char('\'');
            } else {
                out += word;
            }
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    // A pattern the formatter refuses gives an empty string, so callers cannot tell it from an
    // empty result.
    return DateFormat::format(date, out).value_or(QString());
}

} // namespace vyn
