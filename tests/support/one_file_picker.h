#pragma once

// A picker that answers every file picking with one file, as a user who picks it would.

#include "platform/picker_dialogs.h"

#include <QString>

namespace vyn::test {

class OneFilePicker final : public IPickerDialogs {
public:
    explicit OneFilePicker(QString path)
        : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return m_path; }

private:
    QString m_path;
};

} // namespace vyn::test
