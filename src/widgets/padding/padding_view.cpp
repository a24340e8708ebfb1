/*
 * Leaves a padding that is hidden or has children to the box view, and lays out a visible one
 * without children as a fixed, empty box.
 */
#include "widgets/padding/padding_view.h"

#include "widgets/padding/padding_model.h"

namespace vyn {

PaddingView::PaddingView(std::shared_ptr<PaddingModel> model, QWidget* parent)
    : BoxView(std::move(model), parent) {}

std::unique_ptr<RenderBox> PaddingView::build(const BoxConstraints& constraints) {
    auto* padding = dynamic_cast<PaddingModel*>(model());
    if (!padding || !padding->visible() || !padding->children().empty())
        return BoxView::build(constraints);
    // This path does not go through `BoxView::build()`, so it passes the constraints on itself.
    onLayout(constraints);
    return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(padding->emptySize()));
}

} // namespace vyn
