#pragma once

#include "views/gesture_recognizer.h"
#include "widgets/widget/widget_view.h"

namespace vyn {

class LabelTooltipModel;

/// Draws a label tooltip's children (several in a column) and gives them the toolkit's tooltip with the
/// label, in a box of the background colour rounded by 22 in the text colour; with a label that is
/// empty, blank or "null" the children show alone.
class LabelTooltipView final : public WidgetView {
public:
    static constexpr int kRadius = 22;
    static constexpr int kFontSize = 14;

    explicit LabelTooltipView(std::shared_ptr<LabelTooltipModel> model, QWidget* parent = nullptr);

    LabelTooltipModel* labelTooltip() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    GestureRecognizer m_longPress;
};

} // namespace vyn
