#pragma once

#include "widgets/widget/widget_view.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <algorithm>
#include <optional>

namespace vyn {

/// A view whose drawing is moved from where the layout put it (a transition moves or turns it, a
/// picture is turned). Each frame places its widget where the drawing goes: moved, with the views
/// inside it, when the transform only moves it; otherwise over all the turned drawing covers, with the
/// views inside it where the layout put them. Either way it is drawn over the views before it and takes
/// the pointer where it is drawn; the view that holds it still cuts it.
class MovedDrawing {
public:
    virtual ~MovedDrawing() = default;

    /// How the drawing is moved, in the view's own coordinates; none when it is drawn in place.
    virtual std::optional<QTransform> drawingTransform() const = 0;
    /// How the drawing of the views it holds in its place is moved (an animation holds its
    /// transitions): its widget then covers that drawing as well as its own place, so that it does not
    /// cut it, and moves or turns it with its own drawing. None by default.
    virtual std::optional<QTransform> heldDrawing() const { return std::nullopt; }
    /// How `view`'s drawing is moved: the drawing it holds moved further by its own move (none for a
    /// view drawn in place, or no moved drawing at all).
    static std::optional<QTransform> movedDrawingOf(const MovedDrawing* view) {
        if (!view)
            return std::nullopt;
        const std::optional<QTransform> own = view->drawingTransform();
        const std::optional<QTransform> held = view->heldDrawing();
        if (own && held)
            return *held * *own;
        return own ? own : held;
    }
    /// Where the origin the layout gave the view lies in its widget (moved with it when its drawing is
    /// only moved): (0, 0) unless its drawing is turned or it holds a moved drawing.
    QPoint layoutOrigin() const { return m_layoutOrigin; }

    /// Where a widget of `size` is placed to hold its drawing turned by `transform`, relative to where
    /// the layout put it (its own place included).
    static QRect drawingBounds(const QTransform& transform, const QSize& size) {
        return drawingBounds(transform, QRect(QPoint(0, 0), size), size);
    }
    /// Where a widget is placed to hold `covered` (relative to the origin the layout gave it, its own
    /// place of `size` within) turned by `transform`, its own place included.
    static QRect drawingBounds(const QTransform& transform, const QRect& covered, const QSize& size) {
        const QRectF own(QPointF(0, 0), QSizeF(size));
        const QRectF mapped = transform.mapRect(QRectF(covered));
        if (!mapped.isValid())
            return covered.united(own.toAlignedRect());
        // A turn towards the viewer can throw points far away: the widget stays within reason (a turn
        // in the plane stays within its longer side).
        const double side = std::max(own.width(), own.height());
        const QRectF reach = QRectF(covered).adjusted(-2 * side, -2 * side, 2 * side, 2 * side);
        return mapped.intersected(reach).united(own).toAlignedRect();
    }

private:
    friend class GeometryPass;
    QPoint m_layoutOrigin;
};

/// A view that holds another in its place and draws nothing of its own around it (an animation, a
/// gesture, a link, a drag or drop element, a tooltip): it holds that view's moved drawing, so that its
/// own place does not cut it. Drawn in place unless it moves itself as well.
class DrawingHolder : public MovedDrawing {
public:
    std::optional<QTransform> drawingTransform() const override { return std::nullopt; }
    std::optional<QTransform> heldDrawing() const final {
        return movedDrawingOf(dynamic_cast<const MovedDrawing*>(heldView()));
    }

protected:
    /// The view it holds (null with none, or with several, which lie in places of their own).
    virtual const WidgetView* heldView() const = 0;
};

} // namespace vyn
