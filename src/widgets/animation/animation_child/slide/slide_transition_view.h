#pragma once

#include "widgets/animation/animation_child/slide/slide_transition_model.h"
#include "widgets/animation/animation_child/transition_view.h"

namespace vyn {

/// Moves the wrapped view by an offset in units of its own width and height, running from the slide's
/// start offset to its end offset; a right-to-left reading direction mirrors the horizontal part.
class SlideTransitionView final : public TransitionView {
public:
    SlideTransitionView(std::shared_ptr<SlideTransitionModel> model, WrappedChild child,
                        std::shared_ptr<AnimationController> controller, QWidget* parent);

    /// The offset at the controller's value now, in units of the view's size.
    Offset currentOffset() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onValue(double value) override;

private:
    std::shared_ptr<SlideTransitionModel> m_slide;
    SlideTransitionModel::Direction m_direction;
    SlideTransitionModel::Run m_run;
};

} // namespace vyn
