#pragma once

#include "helper/clock.h"

#include <QPointF>
#include <QtGlobal>

class QMouseEvent;
class QObject;
class QWidget;

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vyn {

/// The axis a drag moves along: horizontal and vertical drags count only their own axis, a free drag
/// both.
enum class DragAxis { horizontal, vertical, free };

/// One step of a drag. The position is in the coordinates the recogniser is fed (global ones when it is
/// attached to a widget); the velocity is in logical pixels per second. The primary values are those
/// along the drag's axis (the horizontal ones for a free drag), positive to the right or downwards.
struct GestureDrag {
    DragAxis axis = DragAxis::free;
    QPointF position;
    /// The movement since the last step, along the drag's axis.
    QPointF delta;
    double primaryDelta = 0;
    QPointF velocity;
    double primaryVelocity = 0;
};

/// Tells taps, double taps, long presses, secondary taps and drags apart in the pointer events a view
/// hands it, the way a touch toolkit does: a drag wins once the pointer moves past the drag slop along
/// an axis that is asked for (a free drag along either); a long press wins when the pointer is held
/// still; with a double-tap handler a single tap is reported only once the double-tap interval has
/// passed without a second press. The speed of a drag is taken over the last 100 ms of its movement, and
/// is zero when the pointer rested for more than 40 ms first. Event times come from the installed clock,
/// or from the caller (the events' own times); the waits run on the installed clock.
class GestureRecognizer {
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kDoubleTapMs = 300;
    /// How far a mouse moves before a drag starts.
    static constexpr double kDragSlop = 1.0;
    /// The drag slop of the surfaces that also take taps on what they cover (sheets, windows, a page).
    static constexpr double kSurfaceDragSlop = 2.0;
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
        std::function<void(const QPointF& position)> onDown;
        std::function<void(const GestureDrag&)> onDragStart;
        std::function<void(const GestureDrag&)> onDragUpdate;
        std::function<void(const GestureDrag&)> onDragEnd;
        bool horizontalDrag = false;
        bool verticalDrag = false;
        /// A drag that moves both ways, started by a move past the slop along either axis.
        bool freeDrag = false;
        double dragSlop = kDragSlop;
        /// Watches the pointer without taking it: the events go on to the widgets around as if the
        /// recogniser were not there.
        bool translucent = false;

        bool wantsDrags() const { return horizontalDrag || verticalDrag || freeDrag; }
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
    /// leave), timed by the installed clock; `accepts` chooses the presses it takes (all by default).
    /// Taken events go no further.
    void attach(QWidget* widget, std::function<bool(const QMouseEvent&)> accepts = {});
    void detach();

    /// A button went down at `position` at the time `ms`; answers whether the recogniser takes the
    /// pointer. The overloads without a time read the installed clock.
    bool press(const QPointF& position, bool primary, qint64 ms);
    bool press(const QPointF& position, bool primary);
    void move(const QPointF& position, qint64 ms);
    void move(const QPointF& position);
    void release(const QPointF& position, qint64 ms);
    void release(const QPointF& position);
    /// Forgets the pointer (a drag under way ends without its end being reported).
    void cancel();

    bool isPressed() const { return m_pressed; }
    std::optional<DragAxis> dragAxis() const { return m_dragAxis; }

private:
    class Filter;
    struct Sample {
        QPointF position;
        qint64 ms = 0;
    };
    bool filter(QMouseEvent& event, bool press);
    void startDrag(DragAxis axis, const QPointF& position, qint64 ms);
    GestureDrag dragStep(DragAxis axis, const QPointF& position, const QPointF& step, qint64 ms) const;
    void remember(const QPointF& position, qint64 ms);
    QPointF velocityAt(qint64 ms) const;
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
    std::deque<Sample> m_samples;
    std::optional<DragAxis> m_dragAxis;
    std::optional<QPointF> m_firstTap;
    qint64 m_firstTapMs = 0;
    std::unique_ptr<TimerHandle> m_longPressTimer;
    std::unique_ptr<TimerHandle> m_doubleTapTimer;
    std::unique_ptr<QObject> m_filter;
    std::function<bool(const QMouseEvent&)> m_accepts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
