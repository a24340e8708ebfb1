#include "widgets/animation/animation_child/transition_view.h"

#include "views/frame_scheduler.h"
#include "widgets/animation/animation_child/animation_child_model.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vyn {

PaintEffect::PaintEffect(QObject* parent)
    : QGraphicsEffect(parent) {}

void PaintEffect::set(Matrix matrix, double opacity, bool smooth) {
    m_matrix = std::move(matrix);
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    m_smooth = smooth;
    update();
}

void PaintEffect::setSmooth(bool smooth) {
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    update();
}

void PaintEffect::draw(QPainter* painter) {
    if (m_opacity <= 0)
        return;
    // The content is drawn from its own picture: the widget's may be cut by the clips around it, and
    // a widget cut that way hands over a picture shifted by the cut.
    QWidget* content = m_content ? m_content() : nullptr;
    QPoint offset;
    QPixmap pixmap;
    if (content) {
        const qreal ratio = content->devicePixelRatioF();
        pixmap = QPixmap(content->size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        // A widget renders only what its mask shows, with that part's corner at the point given: a
        // content cut to its own drawing (a turned transition inside this one) is drawn at that corner.
        QRegion shown(content->rect());
        if (!content->mask().isEmpty())
            shown &= content->mask();
        content->render(&pixmap, shown.boundingRect().topLeft(), QRegion(), QWidget::DrawChildren);
        offset = content->pos();
    } else {
        pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    }
    if (pixmap.isNull())
        return;
    painter->save();
    // The clips of the boxes around cut the drawing as they cut the widget (an effect draws past a mask).
    if (const auto* widget = qobject_cast<QWidget*>(parent()); widget && !widget->mask().isEmpty())
        painter->setClipRegion(widget->mask(), Qt::IntersectClip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    painter->setRenderHint(QPainter::Antialiasing, m_smooth);
    painter->setOpacity(painter->opacity() * m_opacity);
    if (m_matrix)
        painter->setTransform(m_matrix(), true);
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

QTransform TransitionView::currentTransform() const {
    if (!m_transform)
        return {};
    const RenderBox* root = rootNode();
    const QSizeF size =
        root && root->hasSize() ? QSizeF(root->size().width, root->size().height) : QSizeF(1, 1);
    return m_transform(size);
}

std::optional<QTransform> TransitionView::drawingTransform() const {
    const QTransform transform = currentTransform();
    if (transform.isIdentity())
        return std::nullopt;
    return transform;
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

QTransform TransitionView::drawingMatrix() const {
    const QPointF at(layoutOrigin());
    return QTransform::fromTranslate(-at.x(), -at.y()) * currentTransform() *
           QTransform::fromTranslate(at.x(), at.y());
}

bool TransitionView::event(QEvent* event) {
    const QEvent::Type type = event->type();
    const bool pointer = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                         type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    WidgetView* content = contentView();
    if (!pointer || !m_turned || m_forwarding || !content)
        return AnimatedView::event(event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    bool invertible = false;
    const QTransform back = drawingMatrix().inverted(&invertible);
    if (!invertible)
        return AnimatedView::event(event);
    // Where the point lies in the content as the layout put it.
    const QPoint at = back.map(mouse->position()).toPoint();
    QWidget* target = m_pointerTarget;
    if (!target || type == QEvent::MouseButtonPress) {
        const QPoint inside = content->mapFrom(this, at);
        target = nullptr;
        if (content->rect().contains(inside)) {
            QWidget* child = content->childAt(inside);
            target = child ? child : content;
        }
    }
    if (!target) {
        event->ignore();
        return false;
    }
    QMouseEvent forwarded(type, QPointF(target->mapFrom(this, at)), mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers());
    m_forwarding = true;
    QCoreApplication::sendEvent(target, &forwarded);
    m_forwarding = false;
    if (type == QEvent::MouseButtonPress)
        m_pointerTarget = target;
    else if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
        m_pointerTarget = nullptr;
    event->setAccepted(forwarded.isAccepted());
    return true;
}

void TransitionView::applyEffect(TransformFor transform, double opacity) {
    m_transform = std::move(transform);
    const QTransform now = currentTransform();
    // A move places the widget elsewhere; the frame does that.
    if (m_placedFor != now) {
        m_placedFor = now;
        FrameScheduler::instance().requestGeometry();
    }
    const bool turned = now.type() > QTransform::TxTranslate;
    if (turned != m_turned) {
        m_turned = turned;
        // Turned, the pointer comes here first and is taken to the content where it is seen.
        if (WidgetView* content = contentView())
            content->setAttribute(Qt::WA_TransparentForMouseEvents, turned);
    }
    PaintEffect* effect = paintEffect();
    if (!turned && opacity >= 1) {
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new PaintEffect(this);
        setGraphicsEffect(effect);
    }
    PaintEffect::Matrix matrix;
    if (turned) {
        // The widget holds all the turned drawing covers; the content lies where the layout put it.
        matrix = [this] { return drawingMatrix(); };
    }
    effect->setContent([this]() -> QWidget* { return contentView(); });
    effect->set(std::move(matrix), opacity, !controller().isAnimating());
}

} // namespace vyn
