#include "widgets/animation/animation_child/transition_view.h"

#include "widgets/animation/animation_child/animation_child_model.h"

#include <QPainter>

#include <algorithm>

namespace vyn {

PaintEffect::PaintEffect(QObject* parent)
    : QGraphicsEffect(parent) {}

void PaintEffect::set(TransformFor transform, double opacity, bool smooth) {
    m_transform = std::move(transform);
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    m_smooth = smooth;
    updateBoundingRect();
    update();
}

void PaintEffect::setSmooth(bool smooth) {
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    update();
}

QTransform PaintEffect::transformFor(const QSizeF& size) const {
    return m_transform ? m_transform(size) : QTransform();
}

QRectF PaintEffect::boundingRectFor(const QRectF& rect) const {
    const QRectF mapped = transformFor(rect.size()).mapRect(rect);
    // A turn towards the viewer can throw points far away: keep the area to repaint within reason.
    const QRectF reach =
        rect.adjusted(-2 * rect.width(), -2 * rect.height(), 2 * rect.width(), 2 * rect.height());
    return mapped.isValid() ? mapped.intersected(reach).united(rect) : rect;
}

void PaintEffect::draw(QPainter* painter) {
    if (m_opacity <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QSizeF size = sourceBoundingRect(Qt::LogicalCoordinates).size();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    painter->setRenderHint(QPainter::Antialiasing, m_smooth);
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setTransform(transformFor(size), true);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

TransitionView::TransitionView(std::shared_ptr<AnimationChildModel> model, WrappedChild child,
                               std::shared_ptr<AnimationController> controller, QWidget* parent)
    : AnimatedView(model, std::move(child), std::move(controller), parent)
    , m_transition(std::move(model)) {
    prepareContent();
    // A run that comes to rest is drawn once more, filtered.
    connect(&this->controller(), &AnimationController::statusChanged, this, [this] {
        if (PaintEffect* effect = paintEffect(); effect && !this->controller().isAnimating())
            effect->setSmooth(true);
    });
}

TransitionView::~TransitionView() = default;

PaintEffect* TransitionView::paintEffect() const {
    return dynamic_cast<PaintEffect*>(graphicsEffect());
}

QTransform TransitionView::toTransform(const std::array<double, 16>& m) {
    // x' = m0 x + m1 y + m3, y' = m4 x + m5 y + m7, w = m12 x + m13 y + m15 (z is 0 on the plane).
    return QTransform(m[0], m[4], m[12], m[1], m[5], m[13], m[3], m[7], m[15]);
}

QTransform TransitionView::about(const QTransform& matrix, const Alignment& alignment, const QSizeF& size) {
    const Offset origin = alignment.alongSize({size.width(), size.height()});
    return QTransform::fromTranslate(-origin.dx, -origin.dy) * matrix *
           QTransform::fromTranslate(origin.dx, origin.dy);
}

std::unique_ptr<RenderBox> TransitionView::build(const BoxConstraints&) {
    return contentNode();
}

void TransitionView::applyEffect(PaintEffect::TransformFor transform, double opacity) {
    const bool plain = !transform && opacity >= 1;
    PaintEffect* effect = paintEffect();
    if (plain) {
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new PaintEffect(this);
        setGraphicsEffect(effect);
    }
    effect->set(std::move(transform), opacity, !controller().isAnimating());
}

} // namespace vyn
