/*
 * Draws a card turn by rebuilding for each value of the controller. onValue only asks for a build;
 * build then reads the turn, picks the visible face and sets the matching matrix as the effect
 * before the base class builds. When a run ends, onStatus records the resulting side in the model.
 */
#include "widgets/animation/animation_child/flip/flip_card_view.h"

#include "widgets/animation/animation_child/flip/flip_card_model.h"
#include "widgets/animation/animation_child/transform/transform_transition_model.h"
#include "widgets/viewable/viewable_widget_model.h"

#include <numbers>

namespace vyn {

FlipCardView::FlipCardView(std::shared_ptr<FlipCardModel> model, WrappedChild child,
                           std::shared_ptr<AnimationController> controller, QWidget* parent)
    : TransitionView(model, std::move(child), std::move(controller), parent)
    , m_flip(std::move(model)) {}

double FlipCardView::turn() const {
    return m_flip->curved(controller().value());
}

void FlipCardView::showFaces(double turn) {
    const std::optional<WrappedChild>& child = wrapped();
    WidgetModel* model = child ? child->model.get() : nullptr;
    // With fewer than two children there are no faces to swap, and the content just turns as a
    // whole.
    if (!model || !model->hasChildList() || model->children().size() < 2)
        return;
    auto* front = dynamic_cast<ViewableWidgetModel*>(model->children().at(0).get());
    auto* back = dynamic_cast<ViewableWidgetModel*>(model->children().at(1).get());
    if (!front || !back)
        return;
    // An unchanged visibility notifies nobody, so the faces change only when the turn crosses one half.
    front->setVisible(Value(turn > 0.5));
    // The two conditions are exact opposites, so one face is visible at any turn; at exactly 0.5
    // it is still the second child.
    back->setVisible(Value(turn <= 0.5));
}

std::unique_ptr<RenderBox> FlipCardView::build(const BoxConstraints& constraints) {
    const double t = turn();
    showFaces(t);
    // Past half-way the far face is turned once more, so it is not seen mirrored.
    const double angle = std::numbers::pi * (t > 0.5 ? t + 1 : t);
    using Matrix = TransformTransitionModel;
    // At a turn of 0.25 the angle is 45 degrees. At 0.75 it is 1.75 times 180, or 315 degrees,
    // which equals -45, so the new face swings in from the other side and lies flat at 1.
    const Matrix::Matrix turned = Matrix::multiply(
        Matrix::perspective(), m_flip->vertical() ? Matrix::rotationX(angle) : Matrix::rotationY(angle));
    const QTransform matrix = toTransform(turned);
    if (matrix.isIdentity())
        applyEffect({});
    else
        applyEffect([matrix](const QSizeF& size) { return about(matrix, Alignment::center(), size); });
    return TransitionView::build(constraints);
}

void FlipCardView::onValue(double) {
    markNeedsBuild();
}

void FlipCardView::onStatus(AnimationController::Status status) {
    TransitionView::onStatus(status);
    // Any other status leaves side alone, so during a run it still names the face from the last
    // one that ended.
    if (status == AnimationController::Status::completed)
        m_flip->setSide(QStringLiteral("back"));
    else if (status == AnimationController::Status::dismissed)
        m_flip->setSide(QStringLiteral("front"));
}

} // namespace vyn
