/*
 * Paints a filled, optionally rounded area and hands left-button presses, moves and releases to a
 * gesture recognizer. What becomes of a press depends on the handlers set there: with none that
 * hears taps, presses or drags, the event is ignored and Qt offers it to the parent. A press given
 * to the recognizer opens a gesture, and moves and releases count only while it is open.
 */
#include "views/surface_view.h"

#include "widgets/box/box_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace vyn {

SurfaceView::SurfaceView(QWidget* parent)
    : WidgetView(nullptr, parent) {}

SurfaceView::~SurfaceView() = default;

void SurfaceView::setFill(const QColor& color, double radius) {
    if (color == m_fill && radius == m_radius)
        return;
    m_fill = color;
    m_radius = radius;
    update();
}

bool SurfaceView::takesPresses() const {
    const GestureRecognizer::Handlers& handlers = m_gestures.handlers();
    return handlers.onTap || handlers.onDoubleTap || handlers.onDown || handlers.wantsDrags();
}

std::unique_ptr<RenderBox> SurfaceView::build(const BoxConstraints&) {
    // Nothing inside: the surface takes the size its parent gives it.
    return emptyBox();
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    if (m_fill.alpha() > 0) {
        // Lives only in this block: a widget takes one active painter at a time, and the base
        // class's painting follows, over the fill.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        if (m_radius > 0)
            painter.fillPath(BoxPainter::roundedPath(area, BorderRadius::circular(m_radius)), m_fill);
        else
            painter.fillRect(area, m_fill);
    }
    WidgetView::paintEvent(event);
}

void SurfaceView::mousePressEvent(QMouseEvent* event) {
    if (!takesPresses() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Window coordinates hold still when the surface itself is moved by the drag it reports; local
    // ones would shift with it.
    m_gestures.press(mapTo(window(), event->position()), true, qint64(event->timestamp()));
}

void SurfaceView::mouseMoveEvent(QMouseEvent* event) {
    // Asks the recognizer, not takesPresses, so a move without a press of its own goes on to the
    // parent.
    if (!m_gestures.isPressed()) {
        event->ignore();
        return;
    }
    event->accept();
    m_gestures.move(mapTo(window(), event->position()), qint64(event->timestamp()));
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_gestures.isPressed()) {
        event->ignore();
        return;
    }
    event->accept();
    m_gestures.release(mapTo(window(), event->position()), qint64(event->timestamp()));
}

void SurfaceView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click counts as a press of its own.
    mousePressEvent(event);
}

void SurfaceView::wheelEvent(QWheelEvent* event) {
    if (takesPresses())
        event->accept();
    else
        event->ignore();
}

} // namespace vyn
