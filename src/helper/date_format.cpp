#include "helper/date_format.h"

#include "helper/icu_text.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace vyn {

std::optional<QString> DateFormat::format(const DateTime& date, const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (date.utc)
        formatter.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::UnicodeString out;
    // Floor division keeps dates before 1970 on the right millisecond.
    const qint64 ms = date.micros >= 0 ? date.micros / 1000 : -((-date.micros + 999) / 1000);
    formatter.format(UDate(ms), out);
    return fromIcu(out);
}

std::optional<DateTime> DateFormat::parse(const QString& text, const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    formatter.setLenient(false);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition pos(0);
    const UDate when = formatter.parse(input, pos);
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length())
        return std::nullopt;
    return DateTime{qint64(when) * 1000, false};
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
