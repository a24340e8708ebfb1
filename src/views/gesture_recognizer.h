#pragma once

#include "helper/clock.h"
#include "layout/layout_types.h"

#include <QPointF>

class QMouseEvent;
class QObject;
class QWidget;

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

/// One step of a drag, in global (window) coordinates; the velocity in logical pixels per second.
struct GestureDrag {
    QPointF globalPosition;
    QPointF delta;
    QPointF velocity;
    /// The movement along the drag's axis.
    double primaryDelta = 0;
};

/// Tells taps, double taps, long presses, secondary taps and drags along an axis apart in the pointer
/// events a view hands it, the way a touch toolkit does: a drag wins once the pointer moves past the
/// drag slop along an axis that has a drag handler; a long press wins when the pointer is held still;
/// with a double-tap handler a single tap is reported only once the double-tap interval has passed
/// without a second press. Time comes from the installed clock.
class GestureRecognizer {
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kDoubleTapMs = 300;
    /// How far a mouse moves before a drag starts.
    static constexpr double kDragSlop = 1.0;
    /// How far a press may move and still be a tap or a long press.
    static constexpr double kTapSlop = 18.0;
    /// How close the second press of a double tap comes to the first.
    static constexpr double kDoubleTapSlop = 100.0;

    struct Handlers {
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        std::function<void()> onLongPress;
        std::function<void()> onSecondaryTap;
        /// Called when the pointer goes down with the primary button (before anything is recognised).
        std::function<void(const QPointF& global)> onDown;
        std::function<void(Axis, const GestureDrag&)> onDragStart;
        std::function<void(Axis, const GestureDrag&)> onDragUpdate;
        std::function<void(Axis, const GestureDrag&)> onDragEnd;
        bool horizontalDrag = false;
        bool verticalDrag = false;
        /// Watches the pointer without taking it: the events go on to the widgets around as if the
        /// recogniser were not there.
        bool translucent = false;
    };

    GestureRecognizer() = default;
    explicit GestureRecognizer(Handlers handlers)
        : m_handlers(std::move(handlers)) {}
    ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    const Handlers& handlers() const { return m_handlers; }

    /// Feeds this recogniser the mouse events that reach `widget` (its own and those its children
    /// leave); `accepts` chooses the presses it takes (all by default). Taken events go no further.
    void attach(QWidget* widget, std::function<bool(const QMouseEvent&)> accepts = {});
    void detach();

    /// A button went down at `global`; answers whether the recogniser takes the pointer.
    bool press(const QPointF& global, bool primary);
    void move(const QPointF& global);
    void release(const QPointF& global);
    /// Forgets the pointer (a drag under way ends without its end being reported).
    void cancel();

    bool isPressed() const { return m_pressed; }
    std::optional<Axis> dragAxis() const { return m_dragAxis; }

private:
    class Filter;
    bool filter(QMouseEvent& event, bool press);
    void startDrag(Axis axis, const QPointF& global);
    void firePendingTap();
    void resetPress();

    Handlers m_handlers;
    bool m_pressed = false;
    bool m_primary = true;
    bool m_rejected = false;
    bool m_longPressed = false;
    bool m_secondTap = false;
    QPointF m_down;
    QPointF m_last;
    qint64 m_lastTime = 0;
    QPointF m_velocity;
    std::optional<Axis> m_dragAxis;
    std::optional<QPointF> m_firstTap;
    std::unique_ptr<TimerHandle> m_longPressTimer;
    std::unique_ptr<TimerHandle> m_doubleTapTimer;
    std::unique_ptr<QObject> m_filter;
    std::function<bool(const QMouseEvent&)> m_accepts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
