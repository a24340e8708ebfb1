#pragma once

#include "widgets/animation/animation_view.h"

#include <QGraphicsEffect>
#include <QTransform>

#include <array>
#include <functional>

namespace vyn {

class AnimationChildModel;

/// Draws a widget with its children through a transform of its own coordinates and at an opacity. The
/// transform is asked for with the widget's size, so it follows the widget when that changes.
class PaintEffect final : public QGraphicsEffect {
public:
    using TransformFor = std::function<QTransform(const QSizeF& size)>;

    explicit PaintEffect(QObject* parent = nullptr);

    /// `smooth` filters the turned or scaled picture (costly: used when the run rests).
    void set(TransformFor transform, double opacity, bool smooth);
    void setSmooth(bool smooth);
    double opacity() const { return m_opacity; }
    QTransform transformFor(const QSizeF& size) const;

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    TransformFor m_transform;
    double m_opacity = 1;
    bool m_smooth = true;
};

/// The base of the transition views: the wrapped view is the content, drawn through a paint effect
/// that the transition sets from the controller's value.
class TransitionView : public AnimatedView {
public:
    TransitionView(std::shared_ptr<AnimationChildModel> model, WrappedChild child,
                   std::shared_ptr<AnimationController> controller, QWidget* parent);
    ~TransitionView() override;

    AnimationChildModel& transition() const { return *m_transition; }
    /// The effect the content is drawn through now (null when it is drawn as it is).
    PaintEffect* paintEffect() const;

    /// A 4×4 matrix (row by row, mapping column vectors) as the projective transform of the plane z = 0.
    static QTransform toTransform(const std::array<double, 16>& m);
    /// `matrix` applied about the point of a box of `size` that `alignment` names.
    static QTransform about(const QTransform& matrix, const Alignment& alignment, const QSizeF& size);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    /// Draws the content through `transform` at `opacity`; none at full opacity draws it as it is. While
    /// the run moves the picture is drawn without filtering, and filtered again once it rests.
    void applyEffect(PaintEffect::TransformFor transform, double opacity = 1);

private:
    std::shared_ptr<AnimationChildModel> m_transition;
};

} // namespace vyn
