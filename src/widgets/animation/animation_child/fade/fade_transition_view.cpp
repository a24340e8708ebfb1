/*
 * Turns the controller's value into an opacity and passes it to applyEffect. The constructor
 * copies range, limits and curve out of the model, so later changes to the model don't reach this
 * view.
 */
#include "widgets/animation/animation_child/fade/fade_transition_view.h"

#include "widgets/animation/animation_child/fade/fade_transition_model.h"
#include "widgets/animation/animation_helper.h"

namespace vyn {

FadeTransitionView::FadeTransitionView(std::shared_ptr<FadeTransitionModel> model, WrappedChild child,
                                       std::shared_ptr<AnimationController> controller, QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_from(model->from())
    , m_to(model->to())
    , m_begin(model->begin())
    , m_end(model->end())
    , m_curve(AnimationHelper::getCurve(model->curve())) {
    // The parameter of the same name has been moved from, so the accessor is needed here.
    onValue(this->controller().value());
}

void FadeTransitionView::onValue(double value) {
    m_opacity =
        AnimationHelper::lerp(m_from, m_to, AnimationHelper::transform(m_curve, m_begin, m_end, value));
    applyEffect({}, m_opacity);
}

} // namespace vyn
