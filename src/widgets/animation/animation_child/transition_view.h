#pragma once

#include "widgets/animation/animation_view.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QTransform>

#include <array>
#include <functional>

namespace vyn {

class AnimationChildModel;

/// Draws a widget with its children through a transform of its own coordinates and at an opacity. The
/// widget is made large enough by the frame to hold the turned drawing.
class PaintEffect final : public QGraphicsEffect {
public:
    using Matrix = std::function<QTransform()>;

    explicit PaintEffect(QObject* parent = nullptr);

    /// `smooth` filters the turned or scaled picture (costly: used when the run rests).
    void set(Matrix matrix, double opacity, bool smooth);
    void setSmooth(bool smooth);
    /// The widget drawn: the effect's widget holds it (none draws the effect's widget as it is).
    void setContent(std::function<QWidget*()> content) { m_content = std::move(content); }
    double opacity() const { return m_opacity; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override { return rect; }
    void draw(QPainter* painter) override;

private:
    Matrix m_matrix;
    std::function<QWidget*()> m_content;
    double m_opacity = 1;
    bool m_smooth = true;
};

/// The base of the transition views: the wrapped view is the content, moved, turned or faded as the
/// transition sets from the controller's value. A move is the widget's own (so the content takes the
/// pointer where it is seen); a turn or a scale draws the content through a paint effect over all it
/// covers; a fade draws it through the effect at an opacity.
class TransitionView : public AnimatedView {
public:
    TransitionView(std::shared_ptr<AnimationChildModel> model, WrappedChild child,
                   std::shared_ptr<AnimationController> controller, QWidget* parent);
    ~TransitionView() override;

    AnimationChildModel& transition() const { return *m_transition; }
    /// The effect the content is drawn through now (null when it is drawn as it is).
    PaintEffect* paintEffect() const;
    std::optional<QTransform> drawingTransform() const override;

    /// A 4×4 matrix (row by row, mapping column vectors) as the projective transform of the plane z = 0.
    static QTransform toTransform(const std::array<double, 16>& m);
    /// `matrix` applied about the point of a box of `size` that `alignment` names.
    static QTransform about(const QTransform& matrix, const Alignment& alignment, const QSizeF& size);

    /// How the content is moved or turned for a size: a transform of its own coordinates.
    using TransformFor = std::function<QTransform(const QSizeF& size)>;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    /// While the content is turned, the pointer reaches it where it is seen: a press, a move or a
    /// release goes to what lies under the point the turn brings there.
    bool event(QEvent* event) override;
    /// Draws the content through `transform` at `opacity`; none at full opacity draws it as it is. While
    /// the run moves the picture is drawn without filtering, and filtered again once it rests.
    void applyEffect(TransformFor transform, double opacity = 1);

private:
    /// The transform for the content's size now (identity without one).
    QTransform currentTransform() const;

    /// The transform from this widget's coordinates to where the turned content is drawn.
    QTransform drawingMatrix() const;

    std::shared_ptr<AnimationChildModel> m_transition;
    TransformFor m_transform;
    std::optional<QTransform> m_placedFor;
    bool m_turned = false;
    QPointer<QWidget> m_pointerTarget;
    bool m_forwarding = false;
};

} // namespace vyn
