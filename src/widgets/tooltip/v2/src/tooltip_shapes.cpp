/*
 * Builds the outline of a tooltip's arrow for each placement from two base drawings, a triangle
 * and a corner wedge. `arrow` asks `arrowForm` how to turn and mirror the drawing, creates the
 * path in its unturned size, and maps it into the box it fills on screen. The functions keep no
 * state, so the result depends only on the placement and the size.
 */
#include "widgets/tooltip/v2/src/tooltip_shapes.h"

#include <QTransform>

namespace vyn {

QPainterPath TooltipShapes::triangle(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path(QPointF(0, 0));
    path.lineTo(0.66 * w, 0.86 * h);
    // The control points lie below the box to pull the tip down: halfway along, y is 0.25 * 0.86h
    // + 0.75 * 1.05h, about 1.00h, so the rounded tip just reaches the bottom edge.
    path.cubicTo(QPointF(0.58 * w, 1.05 * h), QPointF(0.42 * w, 1.05 * h), QPointF(0.34 * w, 0.86 * h));
    // Control points that coincide with the end points make this curve a straight edge, as in the
    // ones that follow.
    path.cubicTo(QPointF(0.34 * w, 0.86 * h), QPointF(0, 0), QPointF(0, 0));
    path.cubicTo(QPointF(0, 0), QPointF(w, 0), QPointF(w, 0));
    path.cubicTo(QPointF(w, 0), QPointF(0.66 * w, 0.86 * h), QPointF(0.66 * w, 0.86 * h));
    path.cubicTo(QPointF(0.66 * w, 0.86 * h), QPointF(0.66 * w, 0.86 * h), QPointF(0.66 * w, 0.86 * h));
    return path;
}

QPainterPath TooltipShapes::corner(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path(QPointF(0, 0));
    path.lineTo(0, 0.69 * h);
    path.cubicTo(QPointF(0, 0.95 * h), QPointF(0.18 * w, 1.09 * h), QPointF(0.31 * w, 0.93 * h));
    path.cubicTo(QPointF(0.31 * w, 0.93 * h), QPointF(w, 0), QPointF(w, 0));
    path.cubicTo(QPointF(w, 0), QPointF(0, 0), QPointF(0, 0));
    path.cubicTo(QPointF(0, 0), QPointF(0, 0.69 * h), QPointF(0, 0.69 * h));
    path.cubicTo(QPointF(0, 0.69 * h), QPointF(0, 0.69 * h), QPointF(0, 0.69 * h));
    return path;
}

// The tip must point at the trigger. Above it the drawing already points down; one clockwise turn
// makes it point left for a bubble on the right, and three make it point right for one on the
// left. Mirroring then moves the wedge's straight edge to the proper end.
TooltipShapes::ArrowForm TooltipShapes::arrowForm(TooltipPosition position) {
    using P = TooltipPosition;
    switch (position) {
    case P::topStart:
        return {false, 0, 1, 1};
    case P::topCenter:
        return {true, 0, 1, 1};
    case P::topEnd:
        return {false, 0, -1, 1};
    case P::rightStart:
        return {false, 1, 1, 1};
    case P::rightCenter:
        return {true, 1, 1, 1};
    case P::rightEnd:
        return {false, 1, 1, -1};
    case P::bottomStart:
        return {false, 0, 1, -1};
    // The triangle is symmetric, so two turns are enough to point it up; the bottom wedges get
    // there by a vertical mirror instead.
    case P::bottomCenter:
        return {true, 2, 1, 1};
    case P::bottomEnd:
        return {false, 0, -1, -1};
    case P::leftStart:
        return {false, 3, 1, -1};
    case P::leftCenter:
        return {true, 3, 1, 1};
    case P::leftEnd:
        return {false, 3, 1, 1};
    }
    // Reached only by a value that names no placement; it gives the unturned wedge.
    return {};
}

QPainterPath TooltipShapes::arrow(TooltipPosition position, const QSizeF& size) {
    const ArrowForm form = arrowForm(position);
    // A turned painter swaps width and height: it draws in the unturned box.
    const QSizeF drawn = form.quarterTurns % 2 == 0 ? size : size.transposed();
    const QPainterPath shape = form.triangle ? triangle(drawn) : corner(drawn);
    // `QTransform` applies the last call first: the drawing is centred on the origin, turned, then
    // moved to the middle of the box. For a box of 8x16 the drawing is 16x8, and its tip at (8, 8)
    // goes to (0, 4), (-4, 0) and finally (0, 8), the middle of the left edge.
    QTransform turn;
    turn.translate(size.width() / 2, size.height() / 2);
    turn.rotate(90.0 * form.quarterTurns);
    turn.translate(-drawn.width() / 2, -drawn.height() / 2);
    QTransform mirror;
    mirror.translate(size.width() / 2, size.height() / 2);
    mirror.scale(form.scaleX, form.scaleY);
    mirror.translate(-size.width() / 2, -size.height() / 2);
    // In this product the turn applies before the mirror, so the scales refer to the axes on
    // screen.
    return (turn * mirror).map(shape);
}

} // namespace vyn
