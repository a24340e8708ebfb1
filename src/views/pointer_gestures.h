#pragma once

#include <QPointF>
#include <QtGlobal>

#include <deque>
#include <functional>

namespace vyn {

/// The axis a drag moves along: horizontal and vertical drags count only their own axis, a free drag
/// both.
enum class DragAxis { horizontal, vertical, free };

/// What a drag reports: where the pointer is (in window coordinates), how far it moved since the last
/// report, and at the end its speed in pixels per second. The primary values are those along the
/// drag's axis (the horizontal ones for a free drag), positive to the right or downwards.
struct DragDetails {
    DragAxis axis = DragAxis::free;
    QPointF position;
    QPointF delta;
    double primaryDelta = 0;
    QPointF velocity;
    double primaryVelocity = 0;
};

/// Tells taps, double taps and drags apart in a stream of pointer positions with their times. A
/// pointer that moves less than the tap slop before it is released is a tap (two taps close in time and
/// place are a double tap); once it moves further than the drag slop, it is a drag along the first
/// axis whose slop it passes, among the axes asked for (a free drag passes with either). The speed at release
/// is taken over the last 100 ms of movement, and is zero when the pointer rested for more than 40 ms first.
class PointerGestures {
public:
    struct Options {
        bool horizontal = false;
        bool vertical = false;
        bool free = false;
        double slop = 2;
    };

    std::function<void(const QPointF& position)> onDown;
    std::function<void(const QPointF& position)> onTap;
    std::function<void(const QPointF& position)> onDoubleTap;
    std::function<void(const DragDetails&)> onDragStart;
    std::function<void(const DragDetails&)> onDragUpdate;
    std::function<void(const DragDetails&)> onDragEnd;

    PointerGestures() = default;
    explicit PointerGestures(const Options& options)
        : m_options(options) {}

    const Options& options() const { return m_options; }
    void setOptions(const Options& options) { m_options = options; }
    bool wantsDrags() const { return m_options.horizontal || m_options.vertical || m_options.free; }

    void press(const QPointF& position, qint64 ms);
    void move(const QPointF& position, qint64 ms);
    void release(const QPointF& position, qint64 ms);
    /// Forgets the pointer without reporting anything more.
    void cancel();

    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_dragging; }
    DragAxis axis() const { return m_axis; }

    /// Two taps this close in time (ms) and place (px) make a double tap.
    static constexpr qint64 kDoubleTapTime = 300;
    static constexpr double kDoubleTapDistance = 100;
    /// A pointer that moved further than this is no tap.
    static constexpr double kTapSlop = 18;

private:
    struct Sample {
        QPointF position;
        qint64 ms = 0;
    };
    DragDetails details(const QPointF& position, const QPointF& delta) const;
    QPointF velocityAt(qint64 ms) const;
    void remember(const QPointF& position, qint64 ms);

    Options m_options;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_tapLost = false;
    DragAxis m_axis = DragAxis::free;
    QPointF m_down;
    QPointF m_last;
    std::deque<Sample> m_samples;
    bool m_hadTap = false;
    QPointF m_lastTap;
    qint64 m_lastTapMs = 0;
};

} // namespace vyn
