/*
 * Shows pickers as Qt dialogs and answers through coroutines. Each pick method builds a content
 * widget or file dialog, opens it without blocking, suspends until the dialog finishes, and then
 * reads the choice from the widgets. The dialog lives in the coroutine's frame and owns its
 * content, so the widgets can still be read after the wait. A dismissed dialog gives an empty
 * answer.
 */
#include "platform/picker_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vyn {

namespace {

/// A dialog holding `content` over OK and Cancel.
std::unique_ptr<QDialog> systemPickerWindow(QWidget* content, const QString& title) {
    auto dialog = std::make_unique<QDialog>(QApplication::activeWindow());
    dialog->setWindowTitle(title);
    // The layout makes the dialog the parent of `content`, which is therefore deleted with the
    // dialog and must not be deleted by the caller.
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

// True only when the dialog was accepted. Destroying the owner rejects the dialog, which ends the
// wait like Cancel does.
QCoro::Task<bool> pickerAccepted(QDialog* dialog, QObject* owner = nullptr) {
    QPointer<QDialog> guard(dialog);
    // A dialog outliving the page that asked would stand over the next page and pick for nothing.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, dialog, &QDialog::reject);
    // open() returns at once, unlike exec(), so the event loop keeps running while the coroutine
    // waits.
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return guard&& result == QDialog::Accepted;
}

/// The calendar of a date dialog: today marked, and for a year-first dialog a list of the years on top
/// of it that gives way to the days of the year chosen.
QWidget* calendarContent(const DatePickRequest& request, QDate initial) {
    // The name set here is what calendarOf searches for when the calendar sits under the list of
    // years.
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(request.first, request.last);
    // With an invalid date, as pickRange passes, the calendar keeps its own default selection.
    if (initial.isValid())
        calendar->setSelectedDate(initial);
    if (request.today.isValid()) {
        // Starts from the day's present format, so only weight, underline and colour change.
        QTextCharFormat today = calendar->dateTextFormat(request.today);
        today.setFontWeight(QFont::Bold);
        today.setFontUnderline(true);
        today.setForeground(calendar->palette().color(QPalette::Highlight));
        calendar->setDateTextFormat(request.today, today);
    }
    if (!request.yearFirst)
        return calendar;
    auto* pages = new QStackedWidget;
    auto* years = new QListWidget;
    years->setObjectName(QStringLiteral("years"));
    // The list opens at the year of the initial date, or at today's when there is none.
    const QDate shown = initial.isValid() ? initial : request.today;
    for (int year = request.first.year(); year <= request.last.year(); ++year) {
        // Given the list as parent, the item adds itself to it and belongs to it.
        auto* item = new QListWidgetItem(QString::number(year), years);
        item->setData(Qt::UserRole, year);
        if (year == request.today.year()) {
            QFont font = item->font();
            font.setBold(true);
            font.setUnderline(true);
            item->setFont(font);
        }
        if (year == shown.year())
            years->setCurrentItem(item);
    }
    // No row is current when the shown year lies outside the range.
    if (years->currentItem())
        years->scrollToItem(years->currentItem(), QAbstractItemView::PositionAtCenter);
    // The first page added to a stack is the one shown, so the years must go in before the
    // calendar.
    pages->addWidget(years);
    pages->addWidget(calendar);
    const auto showYear = [pages, calendar](QListWidgetItem* item) {
        const int year = item->data(Qt::UserRole).toInt();
        const QDate selected = calendar->selectedDate();
        // Keeps month and day when the year changes, but cuts the day to the month's length. From
        // 29 February 2024 to 2023: the date starts at 1 February, min(29, 28) - 1 adds 27 days,
        // and the result is 28 February 2023.
        QDate date(year, selected.isValid() ? selected.month() : 1, 1);
        if (selected.isValid())
            date = date.addDays(std::min(selected.day(), date.daysInMonth()) - 1);
        calendar->setSelectedDate(date);
        calendar->setCurrentPage(year, date.month());
        pages->setCurrentWidget(calendar);
    };
    // One click may fire both signals on some desktops; a second run for the same year selects the
    // same date again and changes nothing.
    QObject::connect(years, &QListWidget::itemClicked, pages, showYear);
    // Enter on a year takes it before the dialog's OK button answers the date.
    QObject::connect(years, &QListWidget::itemActivated, pages, showYear);
    return pages;
}

QWidget* systemDatePickerContent(const DatePickRequest& request, QDate initial) {
    // Both typed entries give a date field, and only `input` adds a calendar popup. yearFirst has
    // no effect on them.
    const bool typed = request.entry == PickerEntry::input || request.entry == PickerEntry::inputOnly;
    if (typed) {
        auto* edit = new QDateEdit(initial.isValid() ? initial : request.today);
        edit->setDateRange(request.first, request.last);
        edit->setCalendarPopup(request.entry == PickerEntry::input);
        return edit;
    }
    return calendarContent(request, initial);
}

/// The calendar of a date dialog's content, alone or under its years; none for a typed date.
QCalendarWidget* calendarOf(QWidget* content) {
    if (auto* calendar = qobject_cast<QCalendarWidget*>(content))
        return calendar;
    // Searched by name, so only the calendar built by calendarContent matches, not one inside
    // another widget.
    return content->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
}

// Reads whichever widget systemDatePickerContent built; anything else gives an invalid date.
QDate systemPickedDate(QWidget* content) {
    if (QCalendarWidget* calendar = calendarOf(content))
        return calendar->selectedDate();
    if (auto* edit = qobject_cast<QDateEdit*>(content))
        return edit->date();
    return {};
}

} // namespace

QCoro::Task<std::optional<QDate>> SystemPickerDialogs::pickDate(DatePickRequest request) {
    // Stays a bare pointer because the dialog takes ownership on the next line; it is read again
    // after the wait, while `dialog` is still alive.
    QWidget* content = systemDatePickerContent(request, request.initial);
    const std::unique_ptr<QDialog> dialog = systemPickerWindow(content, QString());
    // Enter on a day, or a double click, picks it: the calendar keeps Enter from the OK button.
    if (QCalendarWidget* calendar = calendarOf(content))
        QObject::connect(calendar, &QCalendarWidget::activated, dialog.get(), &QDialog::accept);
    if (!co_await pickerAccepted(dialog.get(), request.owner))
        co_return std::nullopt;
    co_return systemPickedDate(content);
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> SystemPickerDialogs::pickRange(DatePickRequest request) {
    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    // The two sides know nothing of each other, and request.initial is not used. Activating a day
    // is not tied to accepting here, as it is in pickDate, so both dates can be set first.
    QWidget* from = systemDatePickerContent(request, QDate());
    QWidget* to = systemDatePickerContent(request, QDate());
    row->addWidget(from);
    row->addWidget(to);
    const std::unique_ptr<QDialog> dialog = systemPickerWindow(both, QString());
    if (!co_await pickerAccepted(dialog.get(), request.owner))
        co_return std::nullopt;
    QDate start = systemPickedDate(from);
    QDate end = systemPickedDate(to);
    // The sides may be filled in either order: 20 May on the left and 3 May on the right give 3 to
    // 20 May. Equal dates give a range of one day.
    if (end < start)
        std::swap(start, end);
    co_return std::pair{start, end};
}

QCoro::Task<std::optional<QTime>> SystemPickerDialogs::pickTime(TimePickRequest request) {
    // request.entry is not consulted: the answer is always a typed time field.
    auto* edit = new QTimeEdit(request.initial);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    const std::unique_ptr<QDialog> dialog = systemPickerWindow(edit, QString());
    if (!co_await pickerAccepted(dialog.get(), request.owner))
        co_return std::nullopt;
    co_return edit->time();
}

QCoro::Task<std::optional<QString>> SystemPickerDialogs::pickFile(QStringList extensions) {
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!extensions.isEmpty()) {
        // Extensions pdf and png become the single filter "*.pdf *.png", so both kinds show
        // together.
        QStringList patterns;
        for (const QString& extension : extensions)
            patterns.append(QStringLiteral("*.") + extension);
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    // No owner is passed, so this dialog does not close when the asking page goes away.
    if (!co_await pickerAccepted(dialog.get()))
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    // Guards front(), which needs at least one entry.
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.front();
}

} // namespace vyn
