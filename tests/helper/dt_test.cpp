/*
 * Checks duration parsing, then calendar arithmetic, rounding, comparison and formatting of
 * DateTime values. A DateTime is a count of microseconds plus a UTC flag, and the flag decides
 * which clock fields are read from it. The fixture pins the zone and locale, because local
 * midnights, daylight-saving jumps and the first day of the week all depend on them. Most tests
 * run a table of cases and print the case with a failure.
 */
#include "helper/dt.h"

#include "helper/s.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "support/text_printer.h"
#include "support/zone_and_locale.h"

namespace vyn {
namespace {

TEST(TimeUnitDurationTest, ReadsShortTexts) {
    struct Case {
        const char* text;
        TimeUnitDuration expected;
    };
    // Only the first amount and unit count, so "1h30m" is 1 hour, and a leading minus is dropped.
    // A fraction, a missing or unknown unit, and an amount too large for the integer all give the
    // default duration, written {} here.
    const std::vector<Case> cases{
        {"5 min", {5, TimeUnit::minute}},
        {"5min", {5, TimeUnit::minute}},
        {"5 MINUTES", {5, TimeUnit::minute}},
        {"1h30m", {1, TimeUnit::hour}},
        {"-2 days", {2, TimeUnit::day}},
        {"2.5 h", {}},
        {"", {}},
        {"12", {}},
        {"week", {}},
        {"3 fortnights", {}},
        {"250ms", {250, TimeUnit::millisecond}},
        {"1 s", {1, TimeUnit::second}},
        {"4 hr", {4, TimeUnit::hour}},
        {"1 w", {1, TimeUnit::week}},
        {"6 mo", {6, TimeUnit::month}},
        {"2 yr", {2, TimeUnit::year}},
        {"99999999999999999999 days", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DT::getTUDurationFromString(c.text), c.expected) << c.text;

    EXPECT_EQ(TimeUnitDuration({2, TimeUnit::day}).toString(), "2 days");
    EXPECT_EQ(TimeUnitDuration({1, TimeUnit::day}).toString(), "1 day");
    // The default duration is zero milliseconds, and zero takes the singular unit name.
    EXPECT_EQ(TimeUnitDuration().toString(), "0 millisecond");
    EXPECT_EQ(S::toStr(DT::unitValue(TimeUnit::day)), "TimeUnit.day");
}

/// Runs each test in a zone with daylight-saving time and an English locale (weeks begin on Sunday).
class DTTest : public testing::Test {
protected:
    void SetUp() override { m_zone.emplace("Europe/Paris", "en_US"); }
    void TearDown() override { m_zone.reset(); }

    // Qt counts in milliseconds and DateTime in microseconds, hence the factor of 1000. The same
    // fields name different instants here and in utc().
    static DateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return {QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000, false};
    }
    static DateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return {QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch() * 1000, true};
    }

    // Optional so that it is built in SetUp and destroyed in TearDown, around each test body.
    std::optional<test::ZoneAndLocale> m_zone;
};

TEST_F(DTTest, AddsByUnit) {
    struct Case {
        const char* name;
        DateTime from;
        TimeUnitDuration by;
        DateTime expected;
    };
    // Months and years move calendar fields and clamp the day: 31 March plus a month is 30 April.
    // Days and smaller units add a fixed span. Paris skips an hour early on 31 March 2024, so noon
    // on the 30th plus 24 hours reads 13:00, while a month later still reads noon.
    const std::vector<Case> cases{
        {"month clamps to the last day", local(2024, 3, 31, 9), {1, TimeUnit::month}, local(2024, 4, 30, 9)},
        {"twelve months from a leap day", local(2024, 2, 29), {12, TimeUnit::month}, local(2025, 2, 28)},
        {"year from a leap day", local(2024, 2, 29), {1, TimeUnit::year}, local(2025, 2, 28)},
        {"month past December", local(2024, 12, 15), {2, TimeUnit::month}, local(2025, 2, 15)},
        {"negative months", local(2024, 3, 31), {-1, TimeUnit::month}, local(2024, 2, 29)},
        {"utc stays utc", utc(2024, 1, 31, 23), {1, TimeUnit::month}, utc(2024, 2, 29, 23)},
        {"two weeks", local(2024, 5, 2, 8), {2, TimeUnit::week}, local(2024, 5, 16, 8)},
        {"a day is 24 hours across DST", local(2024, 3, 30, 12), {1, TimeUnit::day}, local(2024, 3, 31, 13)},
        {"a month keeps the clock across DST",
         local(2024, 3, 30, 12),
         {1, TimeUnit::month},
         local(2024, 4, 30, 12)},
        {"minutes", local(2024, 5, 2, 23, 50), {15, TimeUnit::minute}, local(2024, 5, 3, 0, 5)},
        {"negative hours", local(2024, 5, 2, 1), {-2, TimeUnit::hour}, local(2024, 5, 1, 23)},
    };
    for (const Case& c : cases) {
        const DateTime got = DT::add(c.from, c.by);
        EXPECT_EQ(got, c.expected) << c.name << ": " << S::toChar(got)->toStdString();
    }
    // Microseconds survive calendar arithmetic.
    EXPECT_EQ(DT::add({local(2024, 1, 10).micros + 7, false}, {1, TimeUnit::month}).micros,
              local(2024, 2, 10).micros + 7);
}

TEST_F(DTTest, FloorsAndCeilsToUnits) {
    // 2024-05-05 is a Sunday.
    struct Case {
        const char* name;
        DateTime date;
        TimeUnit unit;
        DateTime floor;
        DateTime ceil;
    };
    const DateTime t = local(2024, 5, 2, 10, 20, 30);
    // A date already on a boundary is its own floor and ceiling: 10:00:00 stays, but 10:00:01 goes
    // up to 11:00. A UTC date keeps its clock fields and only loses the flag: 23:30 UTC floors to
    // 23:00 local, not to an hour of 3 May, where Paris already is.
    const std::vector<Case> cases{
        {"second", {t.micros + 1500, false}, TimeUnit::second, t, local(2024, 5, 2, 10, 20, 31)},
        {"minute", t, TimeUnit::minute, local(2024, 5, 2, 10, 20), local(2024, 5, 2, 10, 21)},
        {"hour on the hour", local(2024, 5, 2, 10), TimeUnit::hour, local(2024, 5, 2, 10),
         local(2024, 5, 2, 10)},
        {"hour past it", local(2024, 5, 2, 10, 0, 1), TimeUnit::hour, local(2024, 5, 2, 10),
         local(2024, 5, 2, 11)},
        {"day", t, TimeUnit::day, local(2024, 5, 2), local(2024, 5, 3)},
        {"week from Thursday", t, TimeUnit::week, local(2024, 4, 28), local(2024, 5, 5)},
        {"Sunday midnight", local(2024, 5, 5), TimeUnit::week, local(2024, 5, 5), local(2024, 5, 5)},
        {"Sunday plus a second", local(2024, 5, 5, 0, 0, 1), TimeUnit::week, local(2024, 5, 5),
         local(2024, 5, 12)},
        {"month from the 31st", local(2024, 1, 31, 12), TimeUnit::month, local(2024, 1, 1),
         local(2024, 2, 1)},
        {"year", t, TimeUnit::year, local(2024, 1, 1), local(2025, 1, 1)},
        {"utc gives local fields", utc(2024, 5, 2, 23, 30), TimeUnit::hour, local(2024, 5, 2, 23),
         local(2024, 5, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DT::floor(c.date, c.unit), c.floor)
            << c.name << ": " << S::toChar(DT::floor(c.date, c.unit))->toStdString();
        EXPECT_EQ(DT::ceil(c.date, c.unit), c.ceil)
            << c.name << ": " << S::toChar(DT::ceil(c.date, c.unit))->toStdString();
    }
    // 1234 microseconds is 1 millisecond and 234 over; the floor drops the 234.
    const DateTime ms = DT::floor({t.micros + 1234, false}, TimeUnit::millisecond);
    EXPECT_EQ(ms.micros, t.micros + 1000);
}

TEST_F(DTTest, WeekStartFollowsTheLocale) {
    UErrorCode status = U_ZERO_ERROR;
    // French weeks begin on Monday, so Sunday 5 May closes the week of 29 April; under en_US the
    // same day would open its own week.
    icu::Locale::setDefault(icu::Locale("fr_FR"), status);
    EXPECT_EQ(DT::floor(local(2024, 5, 5, 12), TimeUnit::week), local(2024, 4, 29));
}

TEST_F(DTTest, ComparesInstants) {
    EXPECT_TRUE(DT::isAfter(local(2024, 5, 2, 1), local(2024, 5, 2)));
    EXPECT_FALSE(DT::isAfter(local(2024, 5, 2), local(2024, 5, 2)));
    EXPECT_FALSE(DT::isAfter({local(2024, 5, 2).micros + 5, false}, local(2024, 5, 2))); // same millisecond
    // Paris is two hours ahead of UTC in May, so 13:00 there is 11:00 UTC. The flags must be
    // honoured, as comparing the clock fields would give the opposite answer.
    EXPECT_TRUE(DT::isAfter(utc(2024, 5, 2, 12), local(2024, 5, 2, 13)));
}

TEST_F(DTTest, FormatsWithOrdinalsAndLiterals) {
    struct Case {
        DateTime date;
        const char* pattern;
        const char* expected;
    };
    // 11, 12 and 13 take "th" despite their last digit, while 21, 22, 23 and 31 follow it. Square
    // brackets and single quotes both shield literal text, so a quoted do is not turned into an
    // ordinal. The UTC date prints its own 23:30 rather than the Paris time.
    const std::vector<Case> cases{
        {local(2024, 5, 2), "MMMM do", "May 2nd"},
        {local(2024, 5, 1), "do MMM", "1st May"},
        {local(2024, 5, 3), "do", "3rd"},
        {local(2024, 5, 11), "do", "11th"},
        {local(2024, 5, 12), "do", "12th"},
        {local(2024, 5, 13), "do", "13th"},
        {local(2024, 5, 21), "do", "21st"},
        {local(2024, 5, 22), "do", "22nd"},
        {local(2024, 5, 23), "do", "23rd"},
        {local(2024, 5, 31), "do", "31st"},
        {local(2024, 5, 2), "[week] w", "week 18"},
        {local(2024, 5, 2), "'do' d", "do 2"},
        {local(2024, 5, 2, 15, 4), "h:mm a", "3:04 PM"},
        {utc(2024, 5, 2, 23, 30), "yyyy-MM-dd HH:mm", "2024-05-02 23:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DT::formatDateTime(c.date, c.pattern), c.expected) << c.pattern;
}

} // namespace
} // namespace vyn
