/*
 * Builds a scrollable widget area around one `m_metrics` record, which the wheel, drags, the bar
 * and the controller change through `setPixels`. A build wraps the content in a viewport node,
 * then the refresh indicator, then the bar; layout reports the extents back through
 * `onViewportLayout`, which defers telling listeners until after the frame. A plain scroll skips
 * layout: it updates the offset, moves the recorded content widgets, syncs the bar and then
 * notifies. Callbacks that may run after the area is gone, or whose listeners may destroy it, test
 * a weak reference to `m_alive`. Free functions at the end walk up the parent widgets to bring a
 * focused or requested widget into view in the areas around it.
 */
#include "views/scroll_view.h"

#include "helper/log.h"
#include "layout/render_viewport.h"
#include "views/application_watcher.h"
#include "views/frame_scheduler.h"
#include "views/render_view_host.h"
#include "views/view_theme.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace vyn {

namespace {

// Sorts a mouse event by the pointer behind it, so that the scroll behaviour can decide which
// pointers drag. Synthesized events are settled before the device is looked at, since they stand
// for a touch. A missing device counts as a mouse, while a device of another type counts as
// unknown.
PointerKind pointerKindOf(const QMouseEvent& event) {
    if (event.source() != Qt::MouseEventNotSynthesized)
        return PointerKind::touch;
    const QPointingDevice* device = event.pointingDevice();
    if (!device)
        return PointerKind::mouse;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
        return PointerKind::touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return device->pointerType() == QPointingDevice::PointerType::Eraser ? PointerKind::invertedStylus
                                                                             : PointerKind::stylus;
    case QInputDevice::DeviceType::TouchPad:
        return PointerKind::trackpad;
    case QInputDevice::DeviceType::Mouse:
        return PointerKind::mouse;
    default:
        return PointerKind::unknown;
    }
}

// Watches focus changes and reacts to those made by Tab or Backtab; a click or a focus set by code
// scrolls nothing. It climbs from the focused widget to the nearest `WidgetView`, or stays with
// the widget itself when there is none above. It returns false on every path, so the event still
// reaches its receiver.
class KeyboardFocusWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The widget test must come before the cast below: a filter can also see focus events of
        // objects that are not widgets, such as windows.
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        // The whole element comes into view: an input's label and frame lie around its editor.
        auto* focused = static_cast<QWidget*>(watched);
        QWidget* target = focused;
        while (target && !dynamic_cast<WidgetView*>(target))
            target = target->parentWidget();
        if (!target)
            target = focused;
        keepInViewOfAreas(target);
        return false;
    }
};

// Rounds the edges rather than the size, so that neighbours which share an edge still meet on
// whole pixels. An element at 10.4 with height 20.3 covers 10 to 31 and is 21 high; the next one,
// at 30.7, starts at 31. The result is relative to the rounded `parent`, and a negative extent
// becomes 0.
QRect placedRect(const Offset& offset, const Size& size, const Offset& parent) {
    const int x0 = int(std::lround(offset.dx));
    const int y0 = int(std::lround(offset.dy));
    const int x1 = int(std::lround(offset.dx + size.width));
    const int y1 = int(std::lround(offset.dy + size.height));
    return {x0 - int(std::lround(parent.dx)), y0 - int(std::lround(parent.dy)), std::max(0, x1 - x0),
            std::max(0, y1 - y0)};
}

/// A scrolled area with its bar in a strip of its own along the far edge across the axis, taken while
/// the content overflows. The area is laid out beside the strip first: content that fits there fits
/// at full size too and gets it back; content that overflows keeps the strip, so its scroll offset is
/// never clamped to a shorter full-size extent.
class RenderBarBeside final : public RenderContainerBox {
public:
    // The order of the children matters: `performLayout` and the measuring methods take child 0
    // for the area and child 1 for the bar.
    RenderBarBeside(Axis axis, double thickness, std::function<bool()> overflows,
                    std::unique_ptr<RenderBox> area, std::unique_ptr<RenderBox> bar)
        : m_vertical(axis == Axis::vertical)
        , m_thickness(thickness)
        , m_overflows(std::move(overflows)) {
        addChild(std::move(area));
        addChild(std::move(bar));
    }

protected:
    void performLayout() override {
        const BoxConstraints c = constraints();
        RenderBox& area = childAt(0);
        RenderBox& bar = childAt(1);
        // The area must be laid out before `m_overflows` is asked, as the answer reads the result
        // of that layout. With 300 across and a strip of 16, the area first gets 284. If its
        // content overflows at that width it stays at 284, even if the lines would wrap shorter
        // and fit at 300; otherwise a second layout gives it the full 300.
        area.layout(beside(c));
        const bool strip = m_overflows();
        if (!strip)
            area.layout(c);
        const Size inner = area.size();
        // Adds the strip back to the narrowed area, 284 + 16 = 300 in the same example, and
        // constrains the sum, since a tight or small constraint may leave less room than that.
        const Size box = c.constrain(strip ? (m_vertical ? Size{inner.width + m_thickness, inner.height}
                                                         : Size{inner.width, inner.height + m_thickness})
                                           : inner);
        setSize(box);
        setChildOffset(area, {});
        // The bar is laid out even when no strip was taken; it then lies over the far edge, and
        // `sync` hides the inner scroll bar when there is nothing to scroll. The thickness is cut
        // to the box, so the bar's offset cannot become negative in a box narrower than the strip.
        const double t = std::min(m_thickness, m_vertical ? box.width : box.height);
        const Rect at =
            m_vertical ? Rect{box.width - t, 0, t, box.height} : Rect{0, box.height - t, box.width, t};
        bar.layout(BoxConstraints::tight({at.width, at.height}));
        setChildOffset(bar, {at.left, at.top});
    }

    // Measuring passes straight to the area and leaves the strip out: whether the content
    // overflows is asked only after a real layout.
    Size computeDryLayout(const BoxConstraints& c) override { return childAt(0).getDryLayout(c); }
    double computeMinIntrinsicWidth(double height) override {
        return childAt(0).getMinIntrinsicWidth(height);
    }
    double computeMaxIntrinsicWidth(double height) override {
        return childAt(0).getMaxIntrinsicWidth(height);
    }
    double computeMinIntrinsicHeight(double width) override {
        return childAt(0).getMinIntrinsicHeight(width);
    }
    double computeMaxIntrinsicHeight(double width) override {
        return childAt(0).getMaxIntrinsicHeight(width);
    }

private:
    /// `c` less the strip across the axis.
    BoxConstraints beside(const BoxConstraints& c) const {
        // The minimum stops at 0 and the maximum does not drop below the minimum, so the
        // constraints stay valid when there is less room than the strip needs. An unbounded
        // maximum is left unbounded.
        BoxConstraints narrowed = c;
        if (m_vertical) {
            narrowed.minWidth = std::max(0.0, c.minWidth - m_thickness);
            if (c.hasBoundedWidth())
                narrowed.maxWidth = std::max(narrowed.minWidth, c.maxWidth - m_thickness);
        } else {
            narrowed.minHeight = std::max(0.0, c.minHeight - m_thickness);
            if (c.hasBoundedHeight())
                narrowed.maxHeight = std::max(narrowed.minHeight, c.maxHeight - m_thickness);
        }
        return narrowed;
    }

    bool m_vertical;
    double m_thickness;
    std::function<bool()> m_overflows;
};

} // namespace

// --- the scroll bar ---------------------------------------------------------------------------------

ScrollbarHostView::ScrollbarHostView(IScrollPosition& scrollable, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_scrollable(scrollable) {
    m_bar = new QScrollBar(scrollable.metrics().axis == Axis::vertical ? Qt::Vertical : Qt::Horizontal, this);
    m_bar->setObjectName(QStringLiteral("scrollbar"));
    m_bar->setSingleStep(20);
    // Only changes made by the user reach the area. `sync` also sets the range and value, and
    // without the flag its rounded value would come back: an offset of 10.4 would be written to
    // the bar as 10 and then scroll the area to 10.
    QObject::connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing)
            m_scrollable.setPixels(double(value));
    });
    sync();
}

ScrollbarHostView::~ScrollbarHostView() = default;

// Measured once from a temporary bar and kept for the rest of the run, so a later change of style
// does not alter it. The first call creates a widget and so needs a running `QApplication`.
double ScrollbarHostView::thickness() {
    static const double extent = [] {
        QScrollBar probe;
        return double(probe.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &probe));
    }();
    return extent;
}

void ScrollbarHostView::sync() {
    const ScrollMetrics& m = m_scrollable.metrics();
    const Qt::Orientation orientation = m.axis == Axis::vertical ? Qt::Vertical : Qt::Horizontal;
    m_syncing = true;
    if (m_bar->orientation() != orientation)
        m_bar->setOrientation(orientation);
    // Rounded up so that the last fraction of a pixel can be reached: an extent of 100.3 gives a
    // range to 101, and `setPixels` clamps 101 back to 100.3. The range is set before the value,
    // because `QScrollBar` clamps a value to its current range.
    const int maximum = int(std::ceil(m.maxScrollExtent - m.minScrollExtent));
    m_bar->setRange(0, std::max(0, maximum));
    m_bar->setPageStep(std::max(1, int(std::lround(m.viewportDimension))));
    m_bar->setValue(int(std::lround(m.pixels)));
    m_syncing = false;
    const bool scrollable = maximum > 0;
    m_bar->setVisible(scrollable);
    // Nothing to show: the pointer reaches the content beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !scrollable);
}

// The render tree gets an empty box; the `QScrollBar` is a child widget that takes its place from
// this view's rectangle in `layoutCompleted` and `resizeEvent`.
std::unique_ptr<RenderBox> ScrollbarHostView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    return emptyBox();
}

void ScrollbarHostView::layoutCompleted() {
    // A window not shown yet sends no resize events: the bar follows the frame instead.
    m_bar->setGeometry(rect());
}

void ScrollbarHostView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    m_bar->setGeometry(rect());
}

// --- the refresh indicator --------------------------------------------------------------------------

RefreshIndicatorView::RefreshIndicatorView(QWidget* parent)
    : WidgetView(nullptr, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Starts the spinning only on the change to refreshing, so repeated calls during a refresh do not
// start a second chain of timers. Dropping the timer handle ends the chain. The floor of 1 for
// `armedAt` keeps the division in `paintEvent` away from zero when the area has no height yet.
void RefreshIndicatorView::setState(double pull, double armedAt, bool refreshing) {
    const bool wasRefreshing = m_refreshing;
    m_pull = std::max(0.0, pull);
    m_armedAt = std::max(1.0, armedAt);
    m_refreshing = refreshing;
    if (refreshing && !wasRefreshing)
        spin();
    else if (!refreshing)
        m_spinTimer.reset();
    update();
}

void RefreshIndicatorView::spin() {
    // The ring turns a step every frame while the refresh runs.
    QPointer<RefreshIndicatorView> self(this);
    m_spinTimer = Clock::instance().singleShot(16, [self] {
        if (!self || !self->m_refreshing)
            return;
        // The fired timer outlives this call: the next step takes its place.
        const std::unique_ptr<TimerHandle> fired = std::move(self->m_spinTimer);
        // Twelve degrees a step makes a full turn in 30 steps, about half a second at 16 ms each.
        self->m_spin = (self->m_spin + 12) % 360;
        self->update();
        self->spin();
    });
}

std::optional<QRectF> RefreshIndicatorView::ringRect() const {
    if (!isShowing())
        return std::nullopt;
    constexpr double size = 40;
    // `top` is where the ring's centre lies, as half the size is taken off below. A pull of 10
    // puts the ring from -10 to 30, so it slides in from the upper edge; a long pull stops with
    // its centre at 60, and a refresh holds it at 40.
    const double top = m_refreshing ? kDisplacement : std::min(m_pull, kDisplacement * 1.5);
    return QRectF((width() - size) / 2, top - size / 2, size, size);
}

std::unique_ptr<RenderBox> RefreshIndicatorView::build(const BoxConstraints&) {
    return emptyBox();
}

void RefreshIndicatorView::paintEvent(QPaintEvent*) {
    const auto ring = ringRect();
    if (!ring)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(ring->translated(0, 1.5));
    painter.setBrush(ViewTheme::color(QStringLiteral("surface")));
    painter.drawEllipse(*ring);
    QPen pen(ViewTheme::color(QStringLiteral("primary")), kStrokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF arc = ring->adjusted(10, 10, -10, -10);
    // While pulled the arc grows with the pull; while refreshing it turns.
    const double share = m_refreshing ? 0.75 : std::clamp(m_pull / m_armedAt, 0.0, 1.0) * 0.8;
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. So 90
    // starts at the top, and the minus signs make both the turning and the arc run clockwise. Half
    // the arming distance gives a share of 0.4, an arc of 144 degrees; at the full distance it
    // stops at 288.
    painter.drawArc(arc, int((90 - m_spin) * 16), int(-share * 360 * 16));
}

// --- pulling to refresh -----------------------------------------------------------------------------

PullToRefresh::PullToRefresh(QWidget& area)
    : m_area(area) {}

PullToRefresh::~PullToRefresh() {
    *m_alive = false;
}

// A horizontal axis stores an empty callback, which the other methods read as pulling being off. A
// refresh already running is not cut short: it works on its own copy of the callback and clears
// `m_refreshing` when it ends.
void PullToRefresh::setRefresh(Refresh refresh, Axis axis) {
    m_refresh = axis == Axis::vertical ? std::move(refresh) : Refresh();
    if (!m_refresh)
        m_pull = 0;
}

std::unique_ptr<RenderBox> PullToRefresh::wrap(std::unique_ptr<RenderBox> content) {
    if (!m_refresh) {
        if (m_indicator)
            m_indicator->hide();
        return content;
    }
    // The indicator is created on the first build with pulling on, then kept and mounted anew by
    // later builds. It is a Qt child of the area, which deletes it.
    if (!m_indicator)
        m_indicator = new RefreshIndicatorView(&m_area);
    auto layers = std::make_unique<RenderLayers>();
    layers->addLayer(std::move(content));
    layers->addLayer(m_indicator->mount());
    return layers;
}

bool PullToRefresh::drag(double delta, bool atStart, double viewport) {
    // A pull begins only with a downward step at the start of the area, and not during a refresh.
    // Once begun, it takes upward steps too, so the pull shrinks before the content scrolls. A
    // step of -50 on a pull of 30 ends at 0 and is taken whole; the next upward step scrolls.
    if (!m_refresh || m_refreshing || !(m_pull > 0 || (delta > 0 && atStart)))
        return false;
    m_pull = std::max(0.0, m_pull + delta);
    m_armedAt = viewport * kArmShare;
    show();
    return true;
}

// Compares the pull with the threshold of the last drag step: in an area 400 high a pull of 100
// refreshes and one of 99 springs back. The pull is cleared before `start`, so the indicator goes
// over to its refreshing position. Without a pull this does nothing, which covers the end of an
// ordinary drag.
void PullToRefresh::release() {
    if (m_pull <= 0)
        return;
    const bool armed = m_pull >= m_armedAt;
    m_pull = 0;
    if (armed)
        start();
    show();
}

void PullToRefresh::show() {
    if (m_indicator)
        m_indicator->setState(m_pull, m_armedAt, m_refreshing);
}

void PullToRefresh::start() {
    if (!m_refresh)
        return;
    m_refreshing = true;
    show();
    // The coroutine gets what it needs as parameters, because these are copied into its frame,
    // whereas captures would vanish with the temporary lambda at the first suspension. Its own
    // copy of `refresh` also keeps the callback's state while it runs. After the wait `self` may
    // be gone, so `alive` is tested before it is touched. An exception derived from
    // `std::exception` is logged, and the refreshing state still ends.
    [](PullToRefresh* self, std::weak_ptr<bool> alive, Refresh refresh) -> QCoro::Task<> {
        try {
            co_await refresh();
        } catch (const std::exception& e) {
            Log::exception(QString::fromUtf8(e.what()), QStringLiteral("Scroll"));
        }
        if (alive.expired())
            co_return;
        self->m_refreshing = false;
        self->show();
    }(this, m_alive, m_refresh);
}

// --- the scrolled area ------------------------------------------------------------------------------

ScrollView::ScrollView(Options options, ContentBuilder content, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_options(std::move(options))
    , m_content(std::move(content)) {
    m_metrics.axis = m_options.axis;
    m_pulls.setRefresh(m_options.onRefresh, m_options.axis);
    ScrollController& attached = controller();
    // Only the lower limit is applied here, since the content's length is unknown until the first
    // layout; `onViewportLayout` then takes over the offset the viewport settled on.
    m_metrics.pixels = std::max(0.0, attached.initialScrollOffset());
    attached.attach(this);
    m_attached = &attached;
    GestureRecognizer::Handlers handlers;
    handlers.horizontalDrag = m_options.axis == Axis::horizontal;
    handlers.verticalDrag = m_options.axis == Axis::vertical;
    handlers.onDragUpdate = [this](const GestureDrag& details) { dragBy(details.primaryDelta); };
    handlers.onDragEnd = [this](const GestureDrag&) { m_pulls.release(); };
    // A press stops an animation where it is.
    handlers.onDown = [this](const QPointF&) { controller().stopAnimation(); };
    m_drag.setHandlers(std::move(handlers));
    // Only the pointers the behaviour names drag the content.
    m_drag.attach(this, [this](const QMouseEvent& event) {
        return event.button() == Qt::LeftButton && m_options.behavior.canDrag(pointerKindOf(event));
    });
    watchKeyboardFocus();
}

// Detaches while the members still exist, as the attached controller may be the view's own. A
// controller passed in the options is called here too, so it must outlive the view or be replaced
// through `setOptions` while it still exists.
ScrollView::~ScrollView() {
    *m_alive = false;
    if (m_attached)
        m_attached->detach(this);
}

// Creates the view's own controller on first need, hence the cast in a const method. It is kept
// when the options later name another controller, and is used again when they name none.
ScrollController& ScrollView::controller() const {
    if (m_options.controller)
        return *m_options.controller;
    auto* self = const_cast<ScrollView*>(this);
    if (!self->m_ownController)
        self->m_ownController = std::make_unique<ScrollController>();
    return *self->m_ownController;
}

void ScrollView::setOptions(Options options) {
    // `m_attached` remembers the old controller, because `controller()` answers from the new
    // options once they are assigned. A changed controller brings its own initial offset; a
    // changed axis then resets the offset to 0, as a position along the old axis means nothing on
    // the new one.
    ScrollController* before = m_attached;
    const bool axisChanged = options.axis != m_options.axis;
    m_options = std::move(options);
    m_pulls.setRefresh(m_options.onRefresh, m_options.axis);
    ScrollController& now = controller();
    if (&now != before) {
        if (before)
            before->detach(this);
        m_metrics.pixels = std::max(0.0, now.initialScrollOffset());
        now.attach(this);
        m_attached = &now;
    }
    if (axisChanged) {
        m_metrics.axis = m_options.axis;
        m_metrics.pixels = 0;
        // Starts from a copy of the present handlers, so the callbacks set in the constructor stay
        // and only the drag direction changes.
        GestureRecognizer::Handlers handlers = m_drag.handlers();
        handlers.horizontalDrag = m_options.axis == Axis::horizontal;
        handlers.verticalDrag = m_options.axis == Axis::vertical;
        m_drag.setHandlers(std::move(handlers));
    }
    markNeedsBuild();
}

std::unique_ptr<RenderBox> ScrollView::nodeOf(const std::shared_ptr<WidgetModel>& model) {
    WidgetView* view = childView(model);
    return view ? nodeOf(*view) : nullptr;
}

std::unique_ptr<RenderBox> ScrollView::nodeOf(WidgetView& view) {
    std::unique_ptr<RenderViewHost> host = view.mount();
    // Records the raw node pointer before ownership passes to the render tree. `moveContent` uses
    // these pairs to move widgets without a layout, so a view placed in the content without
    // `nodeOf` would not be moved by it.
    m_contentViews.emplace_back(&view, host.get());
    return host;
}

// Tests `isHidden` rather than visibility, so a bar whose window has not been shown yet is still
// returned.
ScrollbarHostView* ScrollView::scrollbar() const {
    return m_scrollbar && !m_scrollbar->isHidden() ? m_scrollbar : nullptr;
}

std::optional<QRectF> ScrollView::viewportRect() const {
    return rectOf(m_viewport);
}

std::unique_ptr<RenderBox> ScrollbarHostView::over(std::unique_ptr<RenderBox> child, bool show,
                                                   IScrollPosition& scrollable, ScrollbarHostView*& bar,
                                                   QWidget* owner, std::function<bool()> overflows) {
    if (!show) {
        if (bar)
            bar->hide();
        return child;
    }
    if (!bar)
        bar = new ScrollbarHostView(scrollable, owner);
    bar->sync();
    if (overflows)
        return std::make_unique<RenderBarBeside>(scrollable.metrics().axis, ScrollbarHostView::thickness(),
                                                 std::move(overflows), std::move(child), bar->mount());
    auto layers = std::make_unique<RenderLayers>();
    layers->addLayer(std::move(child));
    layers->addLayer(
        bar->mount(),
        // A vertical bar lies along the right end of the horizontal axis, and so on.
        RenderLayers::edge(scrollable.metrics().axis == Axis::vertical ? Axis::horizontal : Axis::vertical,
                           true, ScrollbarHostView::thickness()));
    return layers;
}

std::unique_ptr<RenderBox> ScrollView::withScrollbar(std::unique_ptr<RenderBox> child) {
    const bool show = m_options.scrollbar || m_options.behavior.showsScrollbar();
    if (m_options.barOverContent)
        return ScrollbarHostView::over(std::move(child), show, *this, m_scrollbar, this);
    // The bar stands beside the content: laid over it, the bar hid the end of every line that reached
    // the far edge.
    return ScrollbarHostView::over(std::move(child), show, *this, m_scrollbar, this, [this] {
        return m_viewport && m_viewport->contentExtent() > m_viewport->viewportExtent();
    });
}

std::unique_ptr<RenderBox> ScrollView::build(const BoxConstraints& constraints) {
    // The pairs of the previous build go first, since the content builder fills the list again
    // through `nodeOf`. The new viewport starts at the current offset, so a rebuild does not lose
    // the scroll position. The indicator is wrapped before the bar, and so lies over the content
    // and not over the bar's strip.
    m_contentViews.clear();
    std::unique_ptr<RenderBox> content = m_content ? m_content(*this, constraints) : nullptr;
    auto viewport =
        std::make_unique<RenderScrollViewport>(m_options.axis, m_metrics.pixels, std::move(content));
    m_viewport = viewport.get();
    m_viewport->setOnLayout([this](RenderScrollViewport& laidOut) { onViewportLayout(laidOut); });
    std::unique_ptr<RenderBox> node = std::move(viewport);
    node = m_pulls.wrap(std::move(node));
    return withScrollbar(std::move(node));
}

// Runs during layout, possibly twice in one frame when `RenderBarBeside` lays the area out again.
// The metrics are updated at once, but the changes gather in two flags and share one pending
// callback. The flags are needed because a second pass compares with the first: it may find
// nothing new although the frame as a whole changed something.
void ScrollView::onViewportLayout(RenderScrollViewport& viewport) {
    ScrollMetrics next = m_metrics;
    next.axis = m_options.axis;
    next.viewportDimension = viewport.viewportExtent();
    next.maxScrollExtent = viewport.maxScrollExtent();
    next.pixels = viewport.scrollOffset();
    const bool moved = next.pixels != m_metrics.pixels;
    const bool resized = next.maxScrollExtent != m_metrics.maxScrollExtent ||
                         next.viewportDimension != m_metrics.viewportDimension;
    m_metrics = next;
    m_movedByLayout = m_movedByLayout || moved;
    m_resizedByLayout = m_resizedByLayout || resized;
    if ((!moved && !resized) || m_notifyPending)
        return;
    // Listeners hear of it after the frame, when they may build again.
    m_notifyPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    FrameScheduler::instance().addPostFrameCallback([this, alive] {
        if (alive.expired())
            return;
        // The pending mark and the flags are cleared before any listener runs, so a layout caused
        // by a listener queues a fresh callback. A metrics listener may destroy this view, hence
        // the second test of `alive` before the move is announced.
        m_notifyPending = false;
        const bool movedNow = std::exchange(m_movedByLayout, false);
        const bool resizedNow = std::exchange(m_resizedByLayout, false);
        if (m_scrollbar)
            m_scrollbar->sync();
        ScrollController& driver = controller();
        if (resizedNow)
            driver.notifyMetricsListeners();
        if (movedNow && !alive.expired())
            driver.notifyListeners();
    });
}

void ScrollView::setPixels(double pixels) {
    // NaN would pass through the clamp, since its comparisons are false, and stay in the metrics.
    // Infinity is turned down as well instead of going to the end.
    if (!std::isfinite(pixels))
        return;
    const double clamped = std::clamp(pixels, m_metrics.minScrollExtent, m_metrics.maxScrollExtent);
    // An unchanged offset tells nobody, so listeners hear only of real moves. Otherwise the
    // metrics, the viewport and the widgets are all updated before `afterMove`, and a listener
    // that asks for positions sees the new ones.
    if (clamped == m_metrics.pixels)
        return;
    m_metrics.pixels = clamped;
    if (m_viewport)
        m_viewport->setScrollOffset(clamped);
    moveContent();
    afterMove();
}

void ScrollView::moveContent() {
    if (!isMounted() || !rootNode()->hasSize())
        return;
    // The nodes answer in global coordinates, while a widget's geometry is relative to its parent,
    // so the root node's offset is taken off. Before the first layout there are no sizes to work
    // with, and the method leaves everything as it is.
    const Offset origin = rootNode()->globalOffset();
    for (const auto& [view, node] : m_contentViews) {
        if (!node->hasSize() || !view->isPresent())
            continue;
        const QRect rect = placedRect(node->globalOffset(), node->size(), origin);
        if (view->geometry() != rect)
            view->setGeometry(rect);
    }
}

void ScrollView::afterMove() {
    // A listener may destroy this view, so no member is used after the notification until `alive`
    // has been tested.
    const std::weak_ptr<bool> alive = m_alive;
    if (m_scrollbar)
        m_scrollbar->sync();
    controller().notifyListeners();
    if (alive.expired())
        return;
    // Views that follow what the window shows hear of it after a frame; nothing is laid out again,
    // but the widgets that moved are cut to the window again.
    FrameScheduler::instance().requestGeometry();
}

std::optional<double> wheelTarget(const QWheelEvent& event, const ScrollMetrics& metrics, bool reversed,
                                  bool ordinaryTurnsSideways) {
    const QPoint pixel = event.pixelDelta();
    const QPoint angle = event.angleDelta();
    const auto along = [&](Qt::Orientation axis) {
        const int pixels = axis == Qt::Vertical ? pixel.y() : pixel.x();
        const int eighths = axis == Qt::Vertical ? angle.y() : angle.x();
        // Pixel deltas win where the device gives them. Otherwise a notch of 120 units counts as
        // `kWheelStep`: one notch towards the user is -120, a delta of -60, and moves the offset
        // from 100 to 160.
        return pixels != 0 ? double(pixels) : eighths / 120.0 * ScrollView::kWheelStep;
    };
    double delta = along(metrics.axis == Axis::vertical ? Qt::Vertical : Qt::Horizontal);
    // A wheel that turns only one way moves a sideways area too.
    if (delta == 0 && ordinaryTurnsSideways && metrics.axis == Axis::horizontal && pixel.x() == 0 &&
        angle.x() == 0)
        delta = along(Qt::Vertical);
    if (reversed)
        delta = -delta;
    const double target =
        std::clamp(metrics.pixels - delta, metrics.minScrollExtent, metrics.maxScrollExtent);
    // Compares the clamped target, so a notch up at offset 0 gives none. `wheelEvent` then ignores
    // the event, and Qt offers it to the parent widget.
    if (delta == 0 || target == metrics.pixels)
        return std::nullopt;
    return target;
}

void ScrollView::wheelEvent(QWheelEvent* event) {
    const std::optional<double> target =
        wheelTarget(*event, m_metrics, false, m_options.ordinaryWheelTurnsSideways);
    if (!target) {
        event->ignore();
        return;
    }
    event->accept();
    // Ended before the move, or the animation's next step would overwrite the offset the wheel has
    // just set.
    controller().stopAnimation();
    setPixels(*target);
}

// The pull is offered the step first, and the content scrolls only when it declines. The sign
// turns because the content follows the pointer: dragging down by 10 lowers the offset by 10.
void ScrollView::dragBy(double delta) {
    if (!m_pulls.drag(delta, m_metrics.pixels <= m_metrics.minScrollExtent, m_metrics.viewportDimension))
        setPixels(m_metrics.pixels - delta);
}

bool ScrollView::revealIn(QWidget* target, double alignment, int durationMs, const QEasingCurve& curve) {
    const auto viewport = viewportRect();
    if (!viewport || !WidgetView::isPresentTo(*target, this))
        return false;
    const QRect placed(target->mapTo(this, QPoint(0, 0)), target->size());
    const bool vertical = m_options.axis == Axis::vertical;
    const double leading = vertical ? placed.top() - viewport->top() : placed.left() - viewport->left();
    const double extent = vertical ? placed.height() : placed.width();
    const double window = vertical ? viewport->height() : viewport->width();
    // Alignment 0 brings the target's start to the window's start, and 1 its end to the window's
    // end. At offset 100, with a target of 50 lying 350 into a window of 400, alignment 0.5 wants
    // 100 + 350 - 0.5 * 350 = 275. The result is true even when no move is needed, since it tells
    // that the target was found here.
    const double wanted = m_metrics.pixels + leading - alignment * (window - extent);
    const double clamped = std::clamp(wanted, m_metrics.minScrollExtent, m_metrics.maxScrollExtent);
    if (clamped != m_metrics.pixels)
        controller().animateTo(clamped, durationMs, curve);
    return true;
}

void ScrollView::keepInView(QWidget* target) {
    const auto viewport = viewportRect();
    if (!viewport || !WidgetView::isPresentTo(*target, this))
        return;
    const QRectF placed(target->mapTo(this, QPoint(0, 0)), target->size());
    const double shift = shiftToShow(placed, *viewport, m_options.axis);
    if (shift == 0)
        return;
    const double wanted = m_metrics.pixels + shift;
    controller().animateTo(std::clamp(wanted, m_metrics.minScrollExtent, m_metrics.maxScrollExtent), kMoveMs,
                           QEasingCurve(QEasingCurve::OutCubic));
}

double IKeepsFocusInView::shiftToShow(const QRectF& placed, const QRectF& window, Axis axis) {
    const bool vertical = axis == Axis::vertical;
    const double start = vertical ? placed.top() : placed.left();
    const double end = vertical ? placed.bottom() : placed.right();
    const double windowStart = vertical ? window.top() : window.left();
    const double windowEnd = vertical ? window.bottom() : window.right();
    // An element longer than the window shows from its start.
    if (start < windowStart && end - start < windowEnd - windowStart)
        return end - windowEnd;
    if (start < windowStart || end > windowEnd)
        return start - windowStart;
    return 0;
}

void watchKeyboardFocus() {
    watchApplicationOnce<KeyboardFocusWatcher>();
}

// Starts at the parent, so a target that is itself an area is not asked to show itself. The climb
// goes on past the first match, because an inner area may itself lie out of view in an outer one.
void keepInViewOfAreas(QWidget* target) {
    for (QWidget* around = target->parentWidget(); around; around = around->parentWidget())
        if (auto* area = dynamic_cast<IKeepsFocusInView*>(around))
            area->keepInView(target);
}

bool ScrollView::reveal(QWidget* target, double alignment, int durationMs, const QEasingCurve& curve) {
    bool found = false;
    for (QWidget* around = target ? target->parentWidget() : nullptr; around; around = around->parentWidget())
        if (auto* area = dynamic_cast<ScrollView*>(around))
            found = area->revealIn(target, alignment, durationMs, curve) || found;
    return found;
}

} // namespace vyn
