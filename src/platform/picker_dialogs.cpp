/*
 * Holds the one global pointer to the installed pickers and falls back to a set that answers
 * nothing at once, so callers always get a usable object.
 */
#include "platform/picker_dialogs.h"

namespace vyn {

namespace {

class NoPickers final : public IPickerDialogs {
public:
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::nullopt; }
};

NoPickers& neutralPickers() {
    static NoPickers pickers;
    return pickers;
}

IPickerDialogs* g_pickers = nullptr;

} // namespace

IPickerDialogs& PickerDialogs::instance() {
    return g_pickers ? *g_pickers : neutralPickers();
}

void PickerDialogs::setInstance(IPickerDialogs* pickers) {
    g_pickers = pickers;
}

// Lets a caller tell missing pickers from a user who dismissed a dialog, since both give the same
// empty answer.
bool PickerDialogs::installed() {
    return g_pickers != nullptr;
}

} // namespace vyn
