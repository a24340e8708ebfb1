#pragma once

#include "data/value.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace vyn {

/// Locale-aware date formatting and parsing with date patterns (y, M, d, E, H, h, m, s, S, a, z, Z,
/// literal text between apostrophes), in the process's default locale.
class DateFormat {
public:
    /// `date` written with `pattern`; a UTC date in UTC, a local one in the local zone.
    static std::optional<QString> format(const DateTime& date, const QString& pattern);
    /// The whole of `text` read with `pattern` as local time; no value when it does not match.
    static std::optional<DateTime> parse(const QString& text, const QString& pattern);
    /// The pattern `text` stands for in `locale` ("en_US"): a skeleton (letters only, such as "yMd")
    /// becomes the locale's best pattern for those fields ("M/d/y"); any other text is a pattern already.
    static QString patternOf(const QString& text, const QString& locale);
    /// `format` and `parse` in the given locale instead of the default one.
    static std::optional<QString> formatIn(const DateTime& date, const QString& pattern,
                                           const QString& locale);
    static std::optional<DateTime> parseIn(const QString& text, const QString& pattern,
                                           const QString& locale);
    /// Milliseconds since the epoch at which the local clock shows `day` and `time`. A time that the
    /// clock skips when daylight-saving time begins is the instant it would be without the change,
    /// so the clock reads it moved forward by the gap (02:30 becomes 03:30), as calendars do.
    static qint64 localMillis(QDate day, QTime time);
    /// The first day of the week in the default locale, 1 (Monday) to 7 (Sunday).
    static int firstDayOfWeek();
    /// The ordinal suffix of `n` in the default locale ("nd" for 2 in English).
    static QString ordinalSuffix(int n);
};

} // namespace vyn
