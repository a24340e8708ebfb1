#pragma once

#include "data/value.h"

#include <QString>

namespace vyn {

/// Calendar units, smallest first.
enum class TimeUnit { millisecond, second, minute, hour, day, week, month, year };

/// An amount of one time unit, read from short texts such as "5 min" or "1 week".
struct TimeUnitDuration {
    qint64 amount = 0;
    TimeUnit timeUnit = TimeUnit::millisecond;

    /// The first number and the unit word after it; anything else is 0 milliseconds.
    static TimeUnitDuration fromString(const QString& text);
    /// "2 days", "1 day", "0 millisecond".
    QString toString() const;
    bool operator==(const TimeUnitDuration&) const = default;
};

/// Date arithmetic by calendar unit, and date formatting with patterns.
class DT {
public:
    static TimeUnitDuration getTUDurationFromString(const QString& text) {
        return TimeUnitDuration::fromString(text);
    }
    /// Units up to a week are added as exact elapsed time; months and years on the calendar, a day
    /// that the target month lacks becoming its last day.
    static DateTime add(const DateTime& date, const TimeUnitDuration& duration);
    /// The start of the unit holding `date`, as a local date built from its calendar fields.
    static DateTime floor(const DateTime& date, TimeUnit unit);
    /// `date` when it starts a unit, else the start of the next unit.
    static DateTime ceil(const DateTime& date, TimeUnit unit);
    static bool isAfter(const DateTime& a, const DateTime& b);
    /// Formats with a date pattern in which "[...]" is literal text and the word "do" is the day of
    /// the month with its ordinal suffix.
    static QString formatDateTime(const DateTime& date, const QString& pattern);

    /// "millisecond", "second", ... "year".
    static QString unitName(TimeUnit unit);
    /// The unit as an enumerated value ("TimeUnit.day").
    static Value unitValue(TimeUnit unit);
};

} // namespace vyn
