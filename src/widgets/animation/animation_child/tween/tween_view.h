#pragma once

#include "widgets/animation/animation_child/transition_view.h"

namespace vyn {

class TweenModel;

/// Writes the tween's value at every frame of the run in use and shows the wrapped view unchanged.
class TweenView final : public TransitionView {
public:
    TweenView(std::shared_ptr<TweenModel> model, WrappedChild child,
              std::shared_ptr<AnimationController> controller, QWidget* parent);

protected:
    void onValue(double value) override;

private:
    std::shared_ptr<TweenModel> m_tween;
};

} // namespace vyn
