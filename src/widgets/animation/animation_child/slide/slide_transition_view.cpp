/*
 * Shifts the child by a share of its own size. The parsed run is kept in m_run and onValue() only
 * interpolates within it, so a changed offset or direction takes effect at the next build.
 * m_direction carries the last direction from build to build.
 */
#include "widgets/animation/animation_child/slide/slide_transition_view.h"

#include "widgets/animation/animation_helper.h"

namespace vyn {

SlideTransitionView::SlideTransitionView(std::shared_ptr<SlideTransitionModel> model, WrappedChild child,
                                         std::shared_ptr<AnimationController> controller, QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_slide(std::move(model)) {
    m_run = m_slide->run(m_direction);
    onValue(this->controller().value());
}

Offset SlideTransitionView::currentOffset() const {
    const double t = m_slide->curved(controller().value());
    Offset offset{AnimationHelper::lerp(m_run.begin.dx, m_run.end.dx, t),
                  AnimationHelper::lerp(m_run.begin.dy, m_run.end.dy, t)};
    // Mirroring after the interpolation flips both ends: a begin of -1 and an end of 0 run from 1
    // to 0.
    if (m_run.rightToLeft)
        offset.dx = -offset.dx;
    return offset;
}

std::unique_ptr<RenderBox> SlideTransitionView::build(const BoxConstraints& constraints) {
    // The run must be renewed first, because onValue() reads m_run.
    m_run = m_slide->run(m_direction);
    onValue(controller().value());
    return TransitionView::build(constraints);
}

void SlideTransitionView::onValue(double) {
    const Offset offset = currentOffset();
    // A mirrored 0 is -0.0, which still compares equal to 0, so the resting place clears the
    // transform.
    if (offset.dx == 0 && offset.dy == 0) {
        applyEffect({});
        return;
    }
    // An offset of -0.5 on a view 200 wide moves it by -100.
    applyEffect([offset](const QSizeF& size) {
        return QTransform::fromTranslate(offset.dx * size.width(), offset.dy * size.height());
    });
}

} // namespace vyn
