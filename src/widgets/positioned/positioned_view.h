#pragma once

#include "widgets/widget/widget_view.h"

namespace vyn {

class PositionedModel;

/// Draws a positioned element: its child views (one alone, several in a plain column) carrying the
/// distances that place them in the enclosing stack. Outside a stack it is laid out like any child.
class PositionedView final : public WidgetView {
public:
    explicit PositionedView(std::shared_ptr<PositionedModel> model, QWidget* parent = nullptr);

    LayoutBoxChildData layoutChildData() const override;
    /// A change of distances or depth also places the view anew in its stack.
    void onModelChange(const QString& property, const Value& value) override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
};

} // namespace vyn
