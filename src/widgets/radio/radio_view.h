#pragma once

#include "widgets/options/choice_group_view.h"

namespace vyn {

class RadioModel;

/// Draws a radio group: a round button per option, filled for the chosen one, and its label.
class RadioView final : public ChoiceGroupView {
public:
    explicit RadioView(std::shared_ptr<RadioModel> model, QWidget* parent = nullptr);
    ~RadioView() override;

    RadioModel* radio() const { return m_radio.get(); }

protected:
    bool isChosen(const OptionModel& option) const override;
    double markSize() const override;
    QMarginsF markPadding() const override { return QMarginsF(3, 8, 8, 8); }
    /// The radio group's margins and size constraints leave its view as it is.
    bool takesBoxSizes() const override { return false; }
    void paintMark(QPainter& painter, const QRectF& rect, bool chosen) const override;
    void onTap(const std::shared_ptr<OptionModel>& option, bool chosen) override;

private:
    std::shared_ptr<RadioModel> m_radio;
};

} // namespace vyn
