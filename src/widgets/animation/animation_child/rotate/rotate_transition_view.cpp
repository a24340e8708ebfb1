/*
 * Turns a range model's value into a paint transform, either a rotation or a uniform scale.
 * onValue() takes the value from currentValue() and hands TransitionView a function from size to
 * matrix; build() runs the same step again before the base returns the content.
 */
#include "widgets/animation/animation_child/rotate/rotate_transition_view.h"

#include "widgets/animation/animation_child/rotate/rotate_transition_model.h"
#include "widgets/animation/animation_helper.h"

#include <cmath>

namespace vyn {

RangeTransitionView::RangeTransitionView(Kind kind, std::shared_ptr<RangeTransitionModel> model,
                                         WrappedChild child, std::shared_ptr<AnimationController> controller,
                                         QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_kind(kind)
    , m_range(std::move(model)) {
    // The parameter `controller` hides the method and has been moved from, hence `this->`. The
    // call needs m_kind and m_range, which are set by now.
    onValue(this->controller().value());
}

double RangeTransitionView::currentValue() const {
    return m_range->valueAt(controller().value());
}

std::unique_ptr<RenderBox> RangeTransitionView::build(const BoxConstraints& constraints) {
    // The ends, the curve and the point may have changed since the last build.
    onValue(controller().value());
    return TransitionView::build(constraints);
}

void RangeTransitionView::onValue(double) {
    const double value = currentValue();
    const Alignment alignment = AnimationHelper::getAlignment(m_range->align().value_or(QString()).toLower());
    QTransform matrix;
    if (m_kind == Kind::rotate) {
        // fmod keeps the sign: 1.25 turns give 450 and then 90 degrees, -0.25 turns stay -90.
        const double degrees = std::fmod(value * 360.0, 360.0);
        // A whole number of turns looks like none, so the transform is dropped instead of drawing
        // through a matrix.
        if (std::abs(degrees) < 1e-9) {
            applyEffect({});
            return;
        }
        matrix.rotate(degrees);
    } else {
        if (value == 1) {
            applyEffect({});
            return;
        }
        matrix.scale(value, value);
    }
    // The size is supplied when the transform is evaluated, so the pivot follows the layout.
    // Matrix and alignment are captured by value because they outlive this call.
    applyEffect([matrix, alignment](const QSizeF& size) { return about(matrix, alignment, size); });
}

RotateTransitionView::RotateTransitionView(std::shared_ptr<RotateTransitionModel> model, WrappedChild child,
                                           std::shared_ptr<AnimationController> controller, QWidget* parent)
    : RangeTransitionView(Kind::rotate, std::move(model), std::move(child), std::move(controller), parent) {}

} // namespace vyn
