/*
 * Declares the scale form of RangeTransitionView, adding only a constructor that takes a scale
 * model instead of a general range model.
 */
#pragma once

#include "widgets/animation/animation_child/rotate/rotate_transition_view.h"

namespace vyn {

class ScaleTransitionModel;

class ScaleTransitionView final : public RangeTransitionView {
public:
    ScaleTransitionView(std::shared_ptr<ScaleTransitionModel> model, WrappedChild child,
                        std::shared_ptr<AnimationController> controller, QWidget* parent);
};

} // namespace vyn
