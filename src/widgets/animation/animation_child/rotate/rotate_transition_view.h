#pragma once

#include "widgets/animation/animation_child/transition_view.h"

namespace vyn {

class RangeTransitionModel;

/// Turns the wrapped view about a point of it (rotate), or scales it about that point (scale), by a
/// value that runs between the model's ends; the run is read again at every build.
class RangeTransitionView : public TransitionView {
public:
    enum class Kind { rotate, scale };

    RangeTransitionView(Kind kind, std::shared_ptr<RangeTransitionModel> model, WrappedChild child,
                        std::shared_ptr<AnimationController> controller, QWidget* parent);

    /// Turns (rotate) or factor (scale) at the controller's value now.
    double currentValue() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onValue(double value) override;

private:
    Kind m_kind;
    std::shared_ptr<RangeTransitionModel> m_range;
};

class RotateTransitionModel;

class RotateTransitionView final : public RangeTransitionView {
public:
    RotateTransitionView(std::shared_ptr<RotateTransitionModel> model, WrappedChild child,
                         std::shared_ptr<AnimationController> controller, QWidget* parent);
};

} // namespace vyn
