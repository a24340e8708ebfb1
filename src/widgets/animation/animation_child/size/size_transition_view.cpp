/*
 * Lays out a child that takes a changing share of its own extent along one axis. build() nests the
 * content in an align box that shrinks by the factor and then in a hard clip. The value changes
 * the space taken and not just the drawing, so onValue() asks for a new build instead of setting a
 * paint effect.
 */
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
    // The ends lie within 0 and 1, but a curved share below 0 would still give a negative extent:
    // ends 0 and 1 at -0.1 become 0 here. A share above 1 is not cut.
    const double factor = std::max(0.0, m_size->valueAt(controller().value()));
    const double axis = m_size->axisAlignment();
    const bool vertical = m_size->vertical();
    // The other axis is pinned to its start: vertical with align "end" gives {-1, 1}.
    const Alignment alignment = vertical ? Alignment{-1, axis} : Alignment{axis, -1};
    std::unique_ptr<RenderBox> content = contentNode();
    const std::optional<WrappedChild>& child = wrapped();
    // An element that is no ConstraintModel, or no child at all, leaves the content without a size
    // box.
    if (const auto* element = child ? dynamic_cast<const ConstraintModel*>(child->element.get()) : nullptr)
        content = std::make_unique<RenderConstrainedBox>(
            BoxConstraints::tightFor(element->width(), element->height()), std::move(content));
    // Across its axis the transition is as large as its element: a box of the row's (column's) whole
    // extent would push what follows out of sight.
    auto align = std::make_unique<RenderAlign>(alignment, vertical ? 1.0 : factor, vertical ? factor : 1.0,
                                               std::move(content));
    // The clip must be outside the align box: below factor 1 the content is larger than that box
    // and would spill over its edge.
    return std::make_unique<RenderClip>(BorderRadius{}, Clip::hardEdge, std::move(align));
}

void SizeTransitionView::onValue(double) {
    markNeedsBuild();
}

} // namespace vyn
