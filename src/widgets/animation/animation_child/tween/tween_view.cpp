/*
 * Copies each controller value, as text made by the model, into that model's value, beginning with
 * the text of its start.
 */
#include "widgets/animation/animation_child/tween/tween_view.h"

#include "widgets/animation/animation_child/tween/tween_model.h"

namespace vyn {

TweenView::TweenView(std::shared_ptr<TweenModel> model, WrappedChild child,
                     std::shared_ptr<AnimationController> controller, QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_tween(std::move(model)) {
    // Uses m_tween, since `model` has been moved from by now.
    m_tween->setValue(m_tween->from());
}

void TweenView::onValue(double value) {
    m_tween->setValue(m_tween->textAt(value));
    markNeedsBuild();
}

} // namespace vyn
