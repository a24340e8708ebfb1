/*
 * Fixes the shared range view to its scale kind; the pivot, the value and the drawing are handled
 * by the base classes, the ends by the model.
 */
#include "widgets/animation/animation_child/scale/scale_transition_view.h"

#include "widgets/animation/animation_child/scale/scale_transition_model.h"

namespace vyn {

ScaleTransitionView::ScaleTransitionView(std::shared_ptr<ScaleTransitionModel> model, WrappedChild child,
                                         std::shared_ptr<AnimationController> controller, QWidget* parent)
    : RangeTransitionView(Kind::scale, std::move(model), std::move(child), std::move(controller), parent) {}

} // namespace vyn
