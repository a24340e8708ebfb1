#pragma once

#include "widgets/animation/animation_child/transition_view.h"

#include <QEasingCurve>

namespace vyn {

class FadeTransitionModel;

/// Draws the wrapped view at an opacity that runs from the fade's `from` to its `to`. The run is taken
/// from the model once, when the view is made.
class FadeTransitionView final : public TransitionView {
public:
    FadeTransitionView(std::shared_ptr<FadeTransitionModel> model, WrappedChild child,
                       std::shared_ptr<AnimationController> controller, QWidget* parent);

    /// The opacity the content is drawn at now.
    double opacity() const { return m_opacity; }

protected:
    void onValue(double value) override;

private:
    double m_from;
    double m_to;
    double m_begin;
    double m_end;
    QEasingCurve m_curve;
    double m_opacity = 1;
};

} // namespace vyn
