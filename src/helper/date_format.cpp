#include "helper/date_format.h"

#include "helper/icu_text.h"

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

namespace vyn {

namespace {

/// Dates are read and written on the proleptic Gregorian calendar, as the rest of the system counts
/// them: before its 1582 start the calendar would otherwise switch to Julian days, ten and more days
/// away from the same instant written without a pattern.
void useGregorianThroughout(icu::SimpleDateFormat& formatter) {
    auto* calendar = dynamic_cast<const icu::GregorianCalendar*>(formatter.getCalendar());
    if (!calendar)
        return;
    std::unique_ptr<icu::GregorianCalendar> gregorian(calendar->clone());
    UErrorCode status = U_ZERO_ERROR;
    gregorian->setGregorianChange(-std::numeric_limits<double>::max(), status);
    if (U_SUCCESS(status))
        formatter.adoptCalendar(gregorian.release());
}

std::optional<QString> icuDateFormatWith(const DateTime& date, const QString& pattern,
                                         const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    useGregorianThroughout(formatter);
    if (date.utc)
        formatter.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::UnicodeString out;
    // Floor division keeps dates before 1970 on the right millisecond.
    const qint64 ms = date.micros >= 0 ? date.micros / 1000 : -((-date.micros + 999) / 1000);
    // A letter that names no field ends the formatting there: that is a failure, not a shorter text.
    formatter.format(UDate(ms), out, nullptr, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(out);
}

std::optional<DateTime> icuDateParseWith(const QString& text, const QString& pattern,
                                         const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    useGregorianThroughout(formatter);
    formatter.setLenient(false);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition pos(0);
    const UDate when = formatter.parse(input, pos);
    if (pos.getErrorIndex() < 0 && pos.getIndex() == input.length())
        return DateTime{qint64(when) * 1000, false};
    // A strict calendar refuses a wall-clock time that the local zone skips; read the fields on a
    // clock without such gaps and place them on the local one.
    formatter.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::ParsePosition again(0);
    const UDate wall = formatter.parse(input, again);
    if (again.getErrorIndex() >= 0 || again.getIndex() != input.length())
        return std::nullopt;
    const QDateTime fields = QDateTime::fromMSecsSinceEpoch(qint64(wall), Qt::UTC);
    return DateTime{DateFormat::localMillis(fields.date(), fields.time()) * 1000, false};
}

} // namespace

std::optional<QString> DateFormat::format(const DateTime& date, const QString& pattern) {
    return icuDateFormatWith(date, pattern, icu::Locale::getDefault());
}

std::optional<DateTime> DateFormat::parse(const QString& text, const QString& pattern) {
    return icuDateParseWith(text, pattern, icu::Locale::getDefault());
}

std::optional<QString> DateFormat::formatIn(const DateTime& date, const QString& pattern,
                                            const QString& locale) {
    return icuDateFormatWith(date, pattern, icu::Locale(locale.toUtf8().constData()));
}

std::optional<DateTime> DateFormat::parseIn(const QString& text, const QString& pattern,
                                            const QString& locale) {
    return icuDateParseWith(text, pattern, icu::Locale(locale.toUtf8().constData()));
}

QString DateFormat::patternOf(const QString& text, const QString& locale) {
    if (text.isEmpty())
        return text;
    for (const QChar c : text)
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.toUtf8().constData()), status));
    if (U_FAILURE(status) || !generator)
        return text;
    const icu::UnicodeString best = generator->getBestPattern(toIcu(text), status);
    return U_FAILURE(status) ? text : fromIcu(best);
}

qint64 DateFormat::localMillis(QDate day, QTime time) {
    const QDateTime local(day, time, Qt::LocalTime);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // The offset in force a day earlier is the one before the gap.
    const int offset = QDateTime(day.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offset) * 1000;
}

int DateFormat::firstDayOfWeek() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar)
        return 7;
    // ICU counts Sunday as 1.
    const int icuDay = calendar->getFirstDayOfWeek(status);
    if (U_FAILURE(status))
        return 7;
    return icuDay == 1 ? 7 : icuDay - 1;
}

QString DateFormat::ordinalSuffix(int n) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat rbnf(icu::URBNF_ORDINAL, icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    rbnf.format(int32_t(n), out);
    QString text = fromIcu(out);
    qsizetype i = 0;
    while (i < text.size() &&
           (text[i].isDigit() || text[i] == QLatin1Char(',') || text[i] == QLatin1Char('-')))
        ++i;
    return text.mid(i);
}

} // namespace vyn
