/*
 * Turns presses, moves and releases with their times in milliseconds into tap, double tap and drag
 * callbacks. A press starts a trail of samples; a move past the slop picks the axis and starts the
 * drag; a release ends that drag with a speed taken from the trail, or else decides about a tap.
 * Moves and releases without a press before them are ignored. The last tap is kept beyond its
 * press, so that the next one can pair with it.
 */
#include "views/pointer_gestures.h"

#include <cmath>

namespace vyn {

namespace {
// Speed is measured over this much of the end of a drag ...
constexpr qint64 kVelocityWindowMs = 100;
// ... and is none when the pointer rested this long before it was released.
constexpr qint64 kRestMs = 40;
} // namespace

DragDetails PointerGestures::details(const QPointF& position, const QPointF& delta) const {
    DragDetails d;
    d.axis = m_axis;
    d.position = position;
    d.delta = m_axis == DragAxis::vertical     ? QPointF(0, delta.y())
              : m_axis == DragAxis::horizontal ? QPointF(delta.x(), 0)
                                               : delta;
    d.primaryDelta = m_axis == DragAxis::vertical ? delta.y() : delta.x();
    return d;
}

// Samples older than the window drop off the front, but the newest two stay however old they are.
void PointerGestures::remember(const QPointF& position, qint64 ms) {
    m_samples.push_back({position, ms});
    while (m_samples.size() > 2 && m_samples.front().ms < ms - kVelocityWindowMs)
        m_samples.pop_front();
}

QPointF PointerGestures::velocityAt(qint64 ms) const {
    if (m_samples.size() < 2 || ms - m_samples.back().ms > kRestMs)
        return {};
    const Sample* oldest = nullptr;
    for (const Sample& sample : m_samples)
        if (sample.ms >= ms - kVelocityWindowMs) {
            // The base is the first sample inside the window: released at 1000 ms with samples at
            // 895, 920 and 990, the speed is the way from 920 to 990 over 0.07 s.
            oldest = &sample;
            break;
        }
    const Sample& newest = m_samples.back();
    if (!oldest || newest.ms <= oldest->ms)
        return {};
    const double seconds = double(newest.ms - oldest->ms) / 1000.0;
    return (newest.position - oldest->position) / seconds;
}

void PointerGestures::press(const QPointF& position, qint64 ms) {
    m_pressed = true;
    m_dragging = false;
    m_tapLost = false;
    m_down = m_last = position;
    m_samples.clear();
    remember(position, ms);
    if (onDown)
        onDown(position);
}

void PointerGestures::move(const QPointF& position, qint64 ms) {
    if (!m_pressed)
        return;
    remember(position, ms);
    if (!m_dragging) {
        const QPointF moved = position - m_down;
        if (std::hypot(moved.x(), moved.y()) > kTapSlop)
            m_tapLost = true;
        if (!wantsDrags())
            return;
        const double dx = std::abs(moved.x());
        const double dy = std::abs(moved.y());
        const double slop = m_options.slop;
        // Free goes before either axis. With both axes on, the longer way decides and a tie is
        // horizontal: at slop 2, (5, 3) drags horizontally and (3, 5) vertically.
        if (m_options.free && (dx > slop || dy > slop)) {
            m_axis = DragAxis::free;
        } else if (m_options.horizontal && dx > slop && (!m_options.vertical || dx >= dy)) {
            m_axis = DragAxis::horizontal;
        } else if (m_options.vertical && dy > slop) {
            m_axis = DragAxis::vertical;
        } else if (m_options.horizontal && dx > slop) {
            m_axis = DragAxis::horizontal;
        } else {
            // m_last stays at the press point until a drag starts, so the first update covers the
            // whole way: pressed at x 10 with slop 2, 11 reports nothing, 14 starts at 10 and
            // reports 4.
            return;
        }
        m_dragging = true;
        m_hadTap = false;
        if (onDragStart)
            onDragStart(details(m_down, {}));
    }
    const QPointF delta = position - m_last;
    m_last = position;
    if (onDragUpdate && !delta.isNull())
        onDragUpdate(details(position, delta));
}

void PointerGestures::release(const QPointF& position, qint64 ms) {
    if (!m_pressed)
        return;
    // A release elsewhere counts as a last move and may itself start the drag, so m_pressed is
    // cleared only afterwards.
    if (position != m_last)
        move(position, ms);
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        DragDetails end = details(position, {});
        const QPointF velocity = velocityAt(ms);
        end.velocity = m_axis == DragAxis::vertical     ? QPointF(0, velocity.y())
                       : m_axis == DragAxis::horizontal ? QPointF(velocity.x(), 0)
                                                        : velocity;
        end.primaryVelocity = m_axis == DragAxis::vertical ? velocity.y() : velocity.x();
        m_samples.clear();
        if (onDragEnd)
            onDragEnd(end);
        return;
    }
    m_samples.clear();
    if (m_tapLost)
        return;
    const QPointF gap = position - m_lastTap;
    const bool second =
        m_hadTap && ms - m_lastTapMs <= kDoubleTapTime && std::hypot(gap.x(), gap.y()) <= kDoubleTapDistance;
    if (second && onDoubleTap) {
        // Forgotten, so that a third quick tap begins a new pair.
        m_hadTap = false;
        onDoubleTap(position);
        return;
    }
    m_hadTap = true;
    m_lastTap = position;
    m_lastTapMs = ms;
    if (onTap)
        onTap(position);
}

void PointerGestures::cancel() {
    m_pressed = false;
    m_dragging = false;
    m_samples.clear();
}

} // namespace vyn
