#include "widgets/animation/animation_child/size/size_transition_view.h"

#include "layout/render_wrappers.h"
#include "widgets/animation/animation_child/size/size_transition_model.h"
#include "widgets/constraints/constraint_model.h"

#include <algorithm>

namespace vyn {

SizeTransitionView::SizeTransitionView(std::shared_ptr<SizeTransitionModel> model, WrappedChild child,
                                       std::shared_ptr<AnimationController> controller, QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_size(std::move(model)) {}

LayoutBoxChildData SizeTransitionView::layoutChildData() const {
    return LayoutBoxChildData(m_size.get());
}

std::unique_ptr<RenderBox> SizeTransitionView::build(const BoxConstraints&) {
    const double factor = std::max(0.0, m_size->valueAt(controller().value()));
    const double axis = m_size->axisAlignment();
    const bool vertical = m_size->vertical();
    const Alignment alignment = vertical ? Alignment{-1, axis} : Alignment{axis, -1};
    std::unique_ptr<RenderBox> content = contentNode();
    const std::optional<WrappedChild>& child = wrapped();
    if (const auto* element = child ? dynamic_cast<const ConstraintModel*>(child->element.get()) : nullptr)
        content = std::make_unique<RenderConstrainedBox>(
            BoxConstraints::tightFor(element->width(), element->height()), std::move(content));
    auto align =
        std::make_unique<RenderAlign>(alignment, vertical ? std::nullopt : std::optional(factor),
                                      vertical ? std::optional(factor) : std::nullopt, std::move(content));
    return std::make_unique<RenderClip>(BorderRadius{}, Clip::hardEdge, std::move(align));
}

void SizeTransitionView::onValue(double) {
    markNeedsBuild();
}

} // namespace vyn
