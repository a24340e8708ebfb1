#pragma once

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>

#include <optional>
#include <utility>

namespace vyn {

/// How a date or time dialog takes its input: a calendar (or dial) or typed text, and whether the user
/// may switch to the other.
enum class PickerEntry { calendar, input, calendarOnly, inputOnly };

/// What a date or date-range dialog is given.
struct DatePickRequest {
    QDate first;
    QDate last;
    /// The date the dialog opens on (a range dialog opens with nothing chosen).
    QDate initial;
    QDate today;
    PickerEntry entry = PickerEntry::calendar;
    /// Opens on the list of years instead of the days of a month.
    bool yearFirst = false;
    /// What asked; the dialog closes unanswered once it is gone (its page was left).
    QPointer<QObject> owner;
};

/// What a time dialog is given.
struct TimePickRequest {
    QTime initial;
    PickerEntry entry = PickerEntry::calendar;
    /// What asked; the dialog closes unanswered once it is gone (its page was left).
    QPointer<QObject> owner;
};

/// The system's pickers: a date, a range of dates, a time of day, a file. Each answers the choice, or
/// nothing when the user dismissed it.
class IPickerDialogs {
public:
    virtual ~IPickerDialogs() = default;
    virtual QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest request) = 0;
    virtual QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest request) = 0;
    virtual QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest request) = 0;
    /// One file; with `extensions` (without dots) only files ending in one of them are offered.
    virtual QCoro::Task<std::optional<QString>> pickFile(QStringList extensions) = 0;
};

/// Where the pickers are reached. The program installs the system's at start-up, tests install their
/// own; until then every picker answers nothing, as if dismissed.
class PickerDialogs {
public:
    static IPickerDialogs& instance();
    /// Installs `pickers` (null restores the neutral ones); the caller keeps ownership.
    static void setInstance(IPickerDialogs* pickers);
    static bool installed();
};

} // namespace vyn
