#pragma once

#include "widgets/animation/animation_child/transition_view.h"

namespace vyn {

class FlipCardModel;

/// Turns the wrapped view over like a card with perspective; when the wrapped view's model has two or
/// more children, the second is shown until half-way and the first after it. Built again at every frame
/// of a run.
class FlipCardView final : public TransitionView {
public:
    FlipCardView(std::shared_ptr<FlipCardModel> model, WrappedChild child,
                 std::shared_ptr<AnimationController> controller, QWidget* parent);

    /// The curved share of the turn now (0 to 1).
    double turn() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onValue(double value) override;
    void onStatus(AnimationController::Status status) override;

private:
    void showFaces(double turn);

    std::shared_ptr<FlipCardModel> m_flip;
};

} // namespace vyn
