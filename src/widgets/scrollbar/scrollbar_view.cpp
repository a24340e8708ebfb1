/*
 * Draws a scrollbar and keeps its thumb and a ScrollController in step. m_thumbOffset is the
 * shared state, measured along the bar: toLocal() derives it from the content offset, and
 * toGlobal() turns it back. The controller's listener moves the thumb through followController(),
 * while a drag changes the offset in onDragUpdate() and moves the content through jump(). Long
 * vertical jumps wait on a timer, which the next effective update replaces and onDragEnd()
 * settles.
 */
#include "widgets/scrollbar/scrollbar_view.h"

#include "layout/render_wrappers.h"
#include "views/proper_scroll_behavior.h"
#include "views/scroll_controller.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// The platform name is compared without regard to case; Android and iOS get a bar twice as thick.
double thicknessFor(const QString& platform) {
    const QString name = platform.toLower();
    return name == QLatin1String("android") || name == QLatin1String("ios") ? 24 : 12;
}

} // namespace

ScrollbarView::ScrollbarView(Direction direction, ScrollController* controller, double viewport,
                             double content, std::optional<double> itemExtent, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_direction(direction)
    , m_viewport(viewport)
    , m_content(content)
    , m_itemExtent(itemExtent)
    , m_thickness(thicknessFor(ProperScrollBehavior::platform()))
    , m_lastUpdate(Clock::instance().nowMillis()) {
    GestureRecognizer::Handlers handlers;
    // Only drags along the bar's own axis are recognised.
    handlers.horizontalDrag = direction == Direction::horizontal;
    handlers.verticalDrag = direction == Direction::vertical;
    handlers.onDragStart = [this](const GestureDrag&) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    };
    handlers.onDragUpdate = [this](const GestureDrag& details) { onDragUpdate(details.primaryDelta); };
    handlers.onDragEnd = [this](const GestureDrag&) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        onDragEnd();
    };
    m_drag.setHandlers(std::move(handlers));
    // Only the thumb takes drags.
    m_drag.attach(this, [this](const QMouseEvent& event) {
        const auto thumb = thumbRect();
        return event.button() == Qt::LeftButton && thumb && thumb->contains(event.position());
    });
    // Without mouse tracking Qt reports moves only while a button is held, and mouseMoveEvent()
    // could not change the cursor on hover.
    setMouseTracking(true);
    follow(controller);
    // Set directly, because followController() moves the thumb only when the bar is mounted.
    if (m_controller)
        m_thumbOffset = toLocal(m_controller->offset());
}

ScrollbarView::~ScrollbarView() {
    *m_alive = false;
    // The timer and the listener both call back into this object, so both are removed before it
    // goes.
    cancelTimer();
    follow(nullptr);
}

void ScrollbarView::reconfigure(ScrollController* controller, double viewport, double content,
                                std::optional<double> itemExtent) {
    follow(controller);
    m_viewport = viewport;
    m_content = content;
    m_itemExtent = itemExtent;
    markNeedsBuild();
}

// Keeps one listener at a time: the old controller loses it before the new one gets its own.
// Passing the same controller again changes nothing, and null just stops following.
void ScrollbarView::follow(ScrollController* controller) {
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->removeListener(m_listener);
    m_controller = controller;
    m_listener = m_controller ? m_controller->addListener([this] { followController(); }) : 0;
}

void ScrollbarView::followController() {
    if (!m_controller)
        return;
    const double local = toLocal(m_controller->offset());
    // An unchanged position needs no repaint, as when the controller reports back a jump the thumb
    // itself caused.
    if (local != m_thumbOffset && isMounted()) {
        m_thumbOffset = local;
        update();
    }
}

// The thumb takes the same share of the bar as the viewport takes of the content: a viewport of
// 200 over content of 1000 gives 200 * 200 / 1000 = 40.
double ScrollbarView::thumbLength() const {
    if (m_content <= 0)
        return m_viewport;
    return m_viewport * m_viewport / m_content;
}

// With a viewport of 200 and content of 1000, a thumb at 40 means a content offset of 200. At the
// end of its travel, 200 - 40 = 160, it means 800, where the last 200 of the content are in view.
double ScrollbarView::toGlobal(double x) const {
    if (x <= 0)
        return 0;
    return m_viewport <= 0 ? m_content * x : m_content * x / m_viewport;
}

// Inverse of toGlobal(): in the same example, a content offset of 200 puts the thumb at 40. Empty
// content skips the division.
double ScrollbarView::toLocal(double s) const {
    if (s <= 0)
        return 0;
    return m_content <= 0 ? s : s * m_viewport / m_content;
}

bool ScrollbarView::scrollPending() const {
    return m_scrollTimer && m_scrollTimer->isActive();
}

void ScrollbarView::cancelTimer() {
    if (m_scrollTimer)
        m_scrollTimer->cancel();
    m_scrollTimer.reset();
}

// Reads the thumb offset when it runs, so a delayed jump goes to where the thumb is by then.
void ScrollbarView::jump() {
    if (m_controller)
        m_controller->jumpTo(toGlobal(m_thumbOffset));
}

void ScrollbarView::onDragUpdate(double delta) {
    // Content shorter than the viewport makes the thumb longer than the bar; the lower bound keeps
    // the travel at 0, as std::clamp needs a maximum no less than its minimum.
    const double travel = std::max(0.0, m_viewport - thumbLength());
    if (m_direction == Direction::horizontal) {
        m_thumbOffset = std::clamp(m_thumbOffset + delta, 0.0, travel);
        jump();
        if (isMounted())
            update();
        return;
    }
    const qint64 now = Clock::instance().nowMillis();
    const qint64 elapsed = now - m_lastUpdate;
    // Stored before the check for a zero delta, so an update without movement also counts as the
    // latest one.
    m_lastUpdate = now;
    if (delta == 0)
        return;
    m_thumbOffset = std::clamp(m_thumbOffset + delta, 0.0, travel);
    if (elapsed <= 0) {
        // Within the same millisecond only the thumb follows the pointer; the content moves with the
        // next update or the end of the drag.
        if (isMounted())
            update();
        return;
    }
    // A newer position replaces a jump that still waits.
    cancelTimer();
    double items = 0;
    // Counts the items between the current content offset and the thumb's new target: from 0 to
    // 200 with an extent of 50 is 4. Without a usable extent or a controller the count stays 0 and
    // the jump is not delayed.
    if (m_itemExtent && *m_itemExtent > 0 && m_controller)
        items = std::abs(toGlobal(m_thumbOffset) - m_controller->offset()) / *m_itemExtent;
    if (items > kMaxItemsAtOnce) {
        // The weak pointer expires with the bar, so a late timer call does not reach a destroyed
        // object.
        const std::weak_ptr<bool> alive = m_alive;
        m_scrollTimer = Clock::instance().singleShot(kPaceMs, [this, alive] {
            if (!alive.expired())
                jump();
        });
    } else {
        jump();
    }
    if (isMounted())
        update();
}

// A horizontal drag has moved the content on each update, so only the vertical one can have a jump
// left to make.
void ScrollbarView::onDragEnd() {
    if (m_direction != Direction::vertical)
        return;
    // The content always ends where the thumb was let go.
    cancelTimer();
    jump();
}

std::unique_ptr<RenderBox> ScrollbarView::build(const BoxConstraints&) {
    // The node belongs to the returned tree, so the pointer is cleared before a build that may
    // create no bar.
    m_barNode = nullptr;
    if (!showsThumb())
        return emptyBox();
    const Size size =
        m_direction == Direction::horizontal ? Size{m_viewport, m_thickness} : Size{m_thickness, m_viewport};
    // The bar has its own size whatever it is offered.
    auto bar = std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(size));
    m_barNode = bar.get();
    return std::make_unique<RenderAlign>(Alignment::topLeft(), 1.0, 1.0, std::move(bar));
}

// Gives none without a bar or when no thumb is due; then nothing is painted, no drag starts and
// the cursor stays as it is by default.
std::optional<QRectF> ScrollbarView::thumbRect() const {
    const auto bar = rectOf(m_barNode);
    if (!bar || !showsThumb())
        return std::nullopt;
    const double length = thumbLength();
    if (m_direction == Direction::horizontal)
        return QRectF(bar->left() + m_thumbOffset, bar->top(), length, m_thickness);
    return QRectF(bar->left(), bar->top() + m_thumbOffset, m_thickness, length);
}

void ScrollbarView::paintEvent(QPaintEvent*) {
    const auto bar = rectOf(m_barNode);
    const auto thumb = thumbRect();
    if (!bar || !thumb)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = ViewTheme::color(QStringLiteral("secondarycontainer"));
    track.setAlphaF(track.alphaF() * 0.8f);
    painter.fillRect(*bar, track);
    const double radius = m_direction == Direction::horizontal ? 3 : 30;
    painter.fillPath(BoxPainter::roundedPath(*thumb, BorderRadius::circular(radius)),
                     ViewTheme::color(QStringLiteral("inverseprimary")));
}

void ScrollbarView::mouseMoveEvent(QMouseEvent* event) {
    const auto thumb = thumbRect();
    if (thumb && thumb->contains(event->position()))
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

} // namespace vyn
