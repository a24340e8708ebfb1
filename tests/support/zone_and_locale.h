#pragma once

// Runs a test in a given time zone and locale, for the toolkit and the date library alike, and puts
// back what was there when it ends.

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vyn::test {

class ZoneAndLocale {
public:
    ZoneAndLocale(const char* zone, const char* locale) {
        const char* tz = std::getenv("TZ");
        m_oldTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", zone, 1);
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
        m_locale = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
    }
    ~ZoneAndLocale() {
        if (m_oldTz)
            setenv("TZ", m_oldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
    }
    ZoneAndLocale(const ZoneAndLocale&) = delete;
    ZoneAndLocale& operator=(const ZoneAndLocale&) = delete;

private:
    std::optional<std::string> m_oldTz;
    icu::Locale m_locale;
};

} // namespace vyn::test
