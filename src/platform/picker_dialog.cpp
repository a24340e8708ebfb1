#include "platform/picker_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace vyn {

namespace {

/// A dialog holding `content` over OK and Cancel.
std::unique_ptr<QDialog> systemPickerWindow(QWidget* content, const QString& title) {
    auto dialog = std::make_unique<QDialog>(QApplication::activeWindow());
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

QCoro::Task<bool> pickerAccepted(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return guard&& result == QDialog::Accepted;
}

QWidget* systemDatePickerContent(const DatePickRequest& request, QDate initial) {
    const bool typed = request.entry == PickerEntry::input || request.entry == PickerEntry::inputOnly;
    if (typed) {
        auto* edit = new QDateEdit(initial.isValid() ? initial : request.today);
        edit->setDateRange(request.first, request.last);
        edit->setCalendarPopup(request.entry == PickerEntry::input);
        return edit;
    }
    auto* calendar = new QCalendarWidget;
    calendar->setDateRange(request.first, request.last);
    if (initial.isValid())
        calendar->setSelectedDate(initial);
    return calendar;
}

QDate systemPickedDate(QWidget* content) {
    if (auto* calendar = qobject_cast<QCalendarWidget*>(content))
        return calendar->selectedDate();
    if (auto* edit = qobject_cast<QDateEdit*>(content))
        return edit->date();
    return {};
}

} // namespace

QCoro::Task<std::optional<QDate>> SystemPickerDialogs::pickDate(DatePickRequest request) {
    QWidget* content = systemDatePickerContent(request, request.initial);
    const std::unique_ptr<QDialog> dialog = systemPickerWindow(content, QString());
    if (!co_await pickerAccepted(dialog.get()))
        co_return std::nullopt;
    co_return systemPickedDate(content);
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> SystemPickerDialogs::pickRange(DatePickRequest request) {
    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    QWidget* from = systemDatePickerContent(request, QDate());
    QWidget* to = systemDatePickerContent(request, QDate());
    row->addWidget(from);
    row->addWidget(to);
    const std::unique_ptr<QDialog> dialog = systemPickerWindow(both, QString());
    if (!co_await pickerAccepted(dialog.get()))
        co_return std::nullopt;
    QDate start = systemPickedDate(from);
    QDate end = systemPickedDate(to);
    if (end < start)
        std::swap(start, end);
    co_return std::pair{start, end};
}

QCoro::Task<std::optional<QTime>> SystemPickerDialogs::pickTime(TimePickRequest request) {
    auto* edit = new QTimeEdit(request.initial);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    const std::unique_ptr<QDialog> dialog = systemPickerWindow(edit, QString());
    if (!co_await pickerAccepted(dialog.get()))
        co_return std::nullopt;
    co_return edit->time();
}

QCoro::Task<std::optional<QString>> SystemPickerDialogs::pickFile(QStringList extensions) {
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString& extension : extensions)
            patterns.append(QStringLiteral("*.") + extension);
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    if (!co_await pickerAccepted(dialog.get()))
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.front();
}

} // namespace vyn
