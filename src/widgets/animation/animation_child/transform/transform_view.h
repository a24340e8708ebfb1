#pragma once

#include "widgets/animation/animation_child/transition_view.h"

namespace vyn {

class TransformTransitionModel;

/// Draws the wrapped view through the transform's matrix (turns about x and y, a move in space, with
/// perspective) about its `align` point; built again at every frame of a run.
class TransformView final : public TransitionView {
public:
    TransformView(std::shared_ptr<TransformTransitionModel> model, WrappedChild child,
                  std::shared_ptr<AnimationController> controller, QWidget* parent);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onValue(double value) override;

private:
    std::shared_ptr<TransformTransitionModel> m_transform;
};

} // namespace vyn
