#pragma once

#include "widgets/options/choice_group_view.h"

namespace vyn {

class CheckboxModel;

/// Draws a checkbox group: a square box per option, filled and ticked when checked, and its label.
class CheckboxView final : public ChoiceGroupView {
public:
    explicit CheckboxView(std::shared_ptr<CheckboxModel> model, QWidget* parent = nullptr);
    ~CheckboxView() override;

    CheckboxModel* checkbox() const { return m_checkbox.get(); }

protected:
    bool isChosen(const OptionModel& option) const override;
    double markSize() const override { return 18; }
    QMarginsF markPadding() const override { return QMarginsF(3, 11, 7, 11); }
    void paintMark(QPainter& painter, const QRectF& rect, bool chosen) const override;
    void onTap(const std::shared_ptr<OptionModel>& option, bool chosen) override;

private:
    std::shared_ptr<CheckboxModel> m_checkbox;
};

} // namespace vyn
