#pragma once

#include "widgets/box/box_view.h"

namespace vyn {

class PaddingModel;

/// Draws a padding element: its children as a column with the margins around it, or, without children,
/// an empty box as large as the margins side by side.
class PaddingView final : public BoxView {
public:
    explicit PaddingView(std::shared_ptr<PaddingModel> model, QWidget* parent = nullptr);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
};

} // namespace vyn
