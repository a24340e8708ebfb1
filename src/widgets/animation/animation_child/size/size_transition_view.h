#pragma once

#include "widgets/animation/animation_child/transition_view.h"

namespace vyn {

class SizeTransitionModel;

/// Lays the wrapped view out at its own size along one axis and shows, and takes, only the share of
/// that extent the value gives, clipping the rest.
class SizeTransitionView final : public TransitionView {
public:
    SizeTransitionView(std::shared_ptr<SizeTransitionModel> model, WrappedChild child,
                       std::shared_ptr<AnimationController> controller, QWidget* parent);

    /// The transition takes only the clipped share of the element: its parent lays it out by the
    /// transition's own (unset) size rules, and the element's size applies inside it.
    LayoutBoxChildData layoutChildData() const override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onValue(double value) override;

private:
    std::shared_ptr<SizeTransitionModel> m_size;
};

} // namespace vyn
