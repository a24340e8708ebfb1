#pragma once

#include "platform/picker_dialogs.h"

namespace vyn {

/// The pickers of this desktop: a calendar (or a typed date), two calendars for a range, a time field
/// and the system's file dialog, each shown as a window of its own and awaited.
class SystemPickerDialogs final : public IPickerDialogs {
public:
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest request) override;
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest request) override;
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFile(QStringList extensions) override;
};

} // namespace vyn
