/*
 * Draws the child through the model's spatial matrix, flattened to a 2D transform. onValue() only
 * marks a build; build() computes the matrix at the controller's value and sets the effect before
 * the base returns the content.
 */
#include "widgets/animation/animation_child/transform/transform_view.h"

#include "widgets/animation/animation_child/transform/transform_transition_model.h"
#include "widgets/animation/animation_helper.h"

namespace vyn {

TransformView::TransformView(std::shared_ptr<TransformTransitionModel> model, WrappedChild child,
                             std::shared_ptr<AnimationController> controller, QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_transform(std::move(model)) {}

std::unique_ptr<RenderBox> TransformView::build(const BoxConstraints& constraints) {
    const QTransform matrix = toTransform(m_transform->matrixAt(controller().value()));
    const Alignment alignment =
        AnimationHelper::getAlignment(m_transform->align().value_or(QString()).toLower());
    // The locals end with build(), so the function holds copies; the size comes in later, at each
    // evaluation.
    applyEffect([matrix, alignment](const QSizeF& size) { return about(matrix, alignment, size); });
    return TransitionView::build(constraints);
}

void TransformView::onValue(double) {
    // The constructor applies nothing either, so the first transform is set by the first build.
    markNeedsBuild();
}

} // namespace vyn
