#pragma once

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
    /// How the drawing of the views it holds in its place is moved, while its own is drawn in place (an
    /// animation holds its transitions): its widget then covers that drawing as well as its own place,
    /// so that it does not cut it, and moves nothing. None by default.
    virtual std::optional<QTransform> heldDrawing() const { return std::nullopt; }
    /// How `view`'s drawing is moved: its own move, else the one it holds (none for a view drawn in
    /// place, or no moved drawing at all).
    static std::optional<QTransform> movedDrawingOf(const MovedDrawing* view) {
        if (!view)
            return std::nullopt;
        if (std::optional<QTransform> own = view->drawingTransform())
            return own;
        return view->heldDrawing();
    }
    /// Where the origin the layout gave the view lies in its widget: (0, 0) unless its drawing is
    /// turned.
    QPoint layoutOrigin() const { return m_layoutOrigin; }

    /// Where a widget of `size` is placed to hold its drawing turned by `transform`, relative to where
    /// the layout put it (its own place included).
    static QRect drawingBounds(const QTransform& transform, const QSize& size) {
        const QRectF own(QPointF(0, 0), QSizeF(size));
        const QRectF mapped = transform.mapRect(own);
        if (!mapped.isValid())
            return own.toAlignedRect();
        // A turn towards the viewer can throw points far away: the widget stays within reason (a turn
        // in the plane stays within its longer side).
        const double side = std::max(own.width(), own.height());
        const QRectF reach = own.adjusted(-2 * side, -2 * side, 2 * side, 2 * side);
        return mapped.intersected(reach).united(own).toAlignedRect();
    }

private:
    friend class GeometryPass;
    QPoint m_layoutOrigin;
};

} // namespace vyn
