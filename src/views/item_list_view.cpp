#include "views/item_list_view.h"

#include "views/frame_scheduler.h"
#include "views/render_view_host.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

/// A drag let go faster than this (px/s) is a swipe.
constexpr double kItemListFlingSpeed = 50;
/// How long items that snap take to settle on one.
constexpr int kItemListSnapMs = 200;

/// Touch (a press the toolkit made from a touch) or the mouse.
PointerKind itemListPointerKind(const QMouseEvent& event) {
    return event.source() != Qt::MouseEventNotSynthesized ? PointerKind::touch : PointerKind::mouse;
}

} // namespace

ItemListView::ItemListView(Options options, Delegate delegate, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_options(std::move(options))
    , m_delegate(std::move(delegate)) {
    m_metrics.axis = m_options.axis;
    m_extents.setFallback(m_options.itemExtent);
    m_pulls.setRefresh(m_options.reversed ? PullToRefresh::Refresh() : m_options.onRefresh, m_options.axis);
    ScrollController& attached = controller();
    m_metrics.pixels = std::max(0.0, attached.initialScrollOffset());
    attached.attach(this);
    m_attached = &attached;
    GestureRecognizer::Handlers handlers;
    handlers.horizontalDrag = m_options.axis == Axis::horizontal;
    handlers.verticalDrag = m_options.axis == Axis::vertical;
    handlers.onDragUpdate = [this](const GestureDrag& details) {
        const double delta = details.primaryDelta;
        // A reversed list starts at its far end: the content follows the pointer the other way.
        if (m_options.reversed)
            setPixels(m_metrics.pixels + delta);
        else if (!m_pulls.drag(delta, m_metrics.pixels <= 0, m_metrics.viewportDimension))
            setPixels(m_metrics.pixels - delta);
    };
    handlers.onDown = [this](const QPointF&) { controller().stopAnimation(); };
    handlers.onDragEnd = [this](const GestureDrag& details) {
        m_pulls.release();
        const double extent = fixedExtent();
        if (!m_options.snapToItems || extent <= 0)
            return;
        // Let go while still moving, the items go on to the next one that way, however short the swipe;
        // let go at rest, to the nearest one.
        const double at = m_metrics.pixels / extent;
        const double flung = m_options.reversed ? details.primaryVelocity : -details.primaryVelocity;
        double item = std::round(at);
        if (flung > kItemListFlingSpeed)
            item = std::ceil(at - 1e-6);
        else if (flung < -kItemListFlingSpeed)
            item = std::floor(at + 1e-6);
        const double settled = item * extent;
        if (settled != m_metrics.pixels)
            controller().animateTo(settled, kItemListSnapMs, QEasingCurve(QEasingCurve::OutCubic));
    };
    m_drag.setHandlers(std::move(handlers));
    m_drag.attach(this, [this](const QMouseEvent& event) {
        return event.button() == Qt::LeftButton && m_options.behavior.canDrag(itemListPointerKind(event));
    });
    watchKeyboardFocus();
}

ItemListView::~ItemListView() {
    *m_alive = false;
    if (m_attached)
        m_attached->detach(this);
}

ScrollController& ItemListView::controller() const {
    if (m_options.controller)
        return *m_options.controller;
    auto* self = const_cast<ItemListView*>(this);
    if (!self->m_ownController)
        self->m_ownController = std::make_unique<ScrollController>();
    return *self->m_ownController;
}

void ItemListView::setOptions(Options options) {
    ScrollController* before = m_attached;
    m_options = std::move(options);
    m_pulls.setRefresh(m_options.reversed ? PullToRefresh::Refresh() : m_options.onRefresh, m_options.axis);
    ScrollController& now = controller();
    if (&now != before) {
        if (before)
            before->detach(this);
        m_metrics.pixels = std::max(0.0, now.initialScrollOffset());
        now.attach(this);
        m_attached = &now;
    }
    markNeedsBuild();
}

void ItemListView::reload() {
    // Other items: the lengths measured belong to the ones that went.
    m_extents.clear();
    // Each view is offered again to the item it showed first, so an unchanged item keeps its view.
    for (auto& [index, view] : m_live)
        m_stale[index] = view;
    m_live.clear();
    m_shown = {};
    markNeedsBuild();
}

WidgetView* ItemListView::viewAt(int index) const {
    const auto found = m_live.find(index);
    return found == m_live.end() ? nullptr : found->second;
}

ScrollbarHostView* ItemListView::scrollbar() const {
    return m_scrollbar && !m_scrollbar->isHidden() ? m_scrollbar : nullptr;
}

double ItemListView::fixedExtent() const {
    return m_options.fillViewport ? m_metrics.viewportDimension : m_options.itemExtent;
}

double ItemListView::offsetOf(int index) const {
    return m_options.measured ? m_extents.offsetOf(index) : double(index) * fixedExtent();
}

double ItemListView::extentOf(int index) const {
    return m_options.measured ? m_extents.extentOf(index) : fixedExtent();
}

double ItemListView::contentExtent() const {
    return m_options.measured ? m_extents.offsetOf(m_count) : m_count * std::max(0.0, fixedExtent());
}

ItemRange ItemListView::itemsBetween(double from, double to) const {
    if (m_count <= 0 || !(to > from) || to <= 0)
        return {};
    const int first = m_extents.indexAt(std::max(0.0, from), m_count);
    int last = m_extents.indexAt(to, m_count);
    // An item that only touches the far edge is not in the window.
    if (last > first && m_extents.offsetOf(last) >= to)
        --last;
    return {first, last + 1};
}

ItemRange ItemListView::windowFor(double pixels) const {
    const double viewport = m_metrics.viewportDimension;
    const double cache = m_options.cacheExtent.value_or(viewport / 2);
    if (!m_options.measured)
        return itemWindow(m_count, fixedExtent(), pixels, viewport, cache);
    if (!(viewport > 0) || !std::isfinite(pixels))
        return {};
    return itemsBetween(pixels - std::max(0.0, cache), pixels + viewport + std::max(0.0, cache));
}

void ItemListView::updateMetrics(double viewport) {
    const ScrollMetrics before = m_metrics;
    m_metrics.axis = m_options.axis;
    m_metrics.viewportDimension = viewport;
    m_metrics.minScrollExtent = 0;
    m_metrics.maxScrollExtent = std::max(0.0, contentExtent() - viewport);
    m_metrics.pixels = std::clamp(before.pixels, 0.0, m_metrics.maxScrollExtent);
    const bool moved = m_metrics.pixels != before.pixels;
    const bool resized = m_metrics.maxScrollExtent != before.maxScrollExtent ||
                         m_metrics.viewportDimension != before.viewportDimension;
    notifyMetrics(moved, resized);
}

void ItemListView::notifyMetrics(bool moved, bool resized) {
    if (!moved && !resized)
        return;
    // The listeners hear of it after the frame, when they may build again.
    const std::weak_ptr<bool> alive = m_alive;
    FrameScheduler::instance().addPostFrameCallback([this, alive, moved, resized] {
        if (alive.expired())
            return;
        if (m_scrollbar)
            m_scrollbar->sync();
        if (resized)
            controller().notifyMetricsListeners();
        if (moved && !alive.expired())
            controller().notifyListeners();
    });
}

void ItemListView::release(int index) {
    const auto found = m_live.find(index);
    if (found == m_live.end())
        return;
    // Hidden at the end of the build only when no item coming in takes it: hiding a view and showing it
    // again at once walks its whole widget tree twice.
    m_pool.push_back(found->second);
    m_live.erase(found);
}

WidgetView* ItemListView::fitView(int index) {
    if (WidgetView* view = viewAt(index))
        return view;
    if (!m_delegate.viewFor)
        return nullptr;
    WidgetView* recycled = nullptr;
    if (const auto stale = m_stale.find(index); stale != m_stale.end()) {
        recycled = stale->second;
        m_stale.erase(stale);
    } else if (!m_pool.empty()) {
        recycled = m_pool.back();
        m_pool.pop_back();
    }
    WidgetView* view = m_delegate.viewFor(index, recycled, this);
    if (recycled && view != recycled)
        m_pool.push_back(recycled);
    if (view && view != recycled)
        ++m_made;
    if (view)
        m_live[index] = view;
    return view;
}

std::map<int, std::unique_ptr<RenderBox>> ItemListView::measureWindow(const Size& window) {
    std::map<int, std::unique_ptr<RenderBox>> nodes;
    const Axis axis = m_options.axis;
    const BoxConstraints limits = RenderItemStrip::itemConstraints(axis, window, std::nullopt);
    const double viewport = m_metrics.viewportDimension;
    // The item at the top of the window keeps its place in it while the items are measured.
    const int anchor = m_extents.indexAt(m_metrics.pixels, m_count);
    const double into = anchor < 0 ? 0 : m_metrics.pixels - m_extents.offsetOf(anchor);
    double pixels = m_metrics.pixels;
    // Each pass measures the items the window then holds; the lengths found move the window, so a few
    // passes cover it (a window of items all far shorter than the estimate takes the most).
    for (int pass = 0; pass < 8; ++pass) {
        const ItemRange range = windowFor(pixels);
        for (int index = range.first; index < range.last; ++index) {
            if (nodes.count(index))
                continue;
            WidgetView* view = fitView(index);
            if (!view) {
                nodes[index] = nullptr;
                continue;
            }
            std::unique_ptr<RenderBox> node = view->mount();
            m_extents.set(index, RenderItemStrip::layOutMeasured(*node, axis, limits));
            nodes[index] = std::move(node);
        }
        if (anchor >= 0)
            pixels = m_extents.offsetOf(anchor) + std::clamp(into, 0.0, m_extents.extentOf(anchor));
        pixels = std::clamp(pixels, 0.0, std::max(0.0, m_extents.offsetOf(m_count) - viewport));
        const ItemRange now = windowFor(pixels);
        bool covered = true;
        for (int index = now.first; index < now.last && covered; ++index)
            covered = nodes.count(index) > 0;
        if (covered)
            break;
    }
    m_metrics.pixels = pixels;
    return nodes;
}

double ItemListView::onRemeasured(double wanted) {
    // An item laid out again took another length: the position follows, and items the window now
    // reaches come with the next build.
    const double before = m_metrics.pixels;
    const double maxExtent = m_metrics.maxScrollExtent;
    m_metrics.maxScrollExtent = std::max(0.0, contentExtent() - m_metrics.viewportDimension);
    m_metrics.pixels = std::clamp(wanted, 0.0, m_metrics.maxScrollExtent);
    notifyMetrics(m_metrics.pixels != before, m_metrics.maxScrollExtent != maxExtent);
    const ItemRange needed = windowFor(m_metrics.pixels);
    if (needed.first < m_shown.first || needed.last > m_shown.last) {
        const std::weak_ptr<bool> alive = m_alive;
        FrameScheduler::instance().addPostFrameCallback([this, alive] {
            if (!alive.expired())
                markNeedsBuild();
        });
    }
    return m_metrics.pixels;
}

std::unique_ptr<RenderBox> ItemListView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    const bool vertical = m_options.axis == Axis::vertical;
    const Size window = constraints.biggest();
    const double viewport = vertical ? window.height : window.width;
    m_count = m_delegate.count ? std::max(0, m_delegate.count()) : 0;
    // While the items overflow, the bar takes a strip of its own beside them: they are measured as
    // wide (or as high) as they will be laid out.
    const bool showsBar = m_options.behavior.showsScrollbar();
    const double bar = showsBar && std::isfinite(viewport) && contentExtent() > viewport
                           ? ScrollbarHostView::thickness()
                           : 0;
    const Size before = m_window;
    m_window = {std::isfinite(window.width) ? std::max(0.0, window.width - (vertical ? bar : 0)) : 0,
                std::isfinite(window.height) ? std::max(0.0, window.height - (vertical ? 0 : bar)) : 0};
    // Items as wide (or as high) as another window take other lengths.
    if (vertical ? before.width != m_window.width : before.height != m_window.height)
        m_extents.clear();
    updateMetrics(std::isfinite(viewport) ? viewport : 0);
    ItemRange range = windowFor(m_metrics.pixels);

    std::vector<int> leaving;
    for (const auto& [index, view] : m_live)
        if (!range.contains(index))
            leaving.push_back(index);
    for (int index : leaving)
        release(index);
    for (auto it = m_stale.begin(); it != m_stale.end();) {
        if (range.contains(it->first)) {
            ++it;
            continue;
        }
        m_pool.push_back(it->second);
        it = m_stale.erase(it);
    }

    // The owner hears first, so that what the items leaving held can serve the items coming in.
    if (m_delegate.onShown)
        m_delegate.onShown(range);
    std::unique_ptr<RenderItemStrip> strip;
    std::map<int, std::unique_ptr<RenderBox>> measured;
    if (m_options.measured) {
        const double pixels = m_metrics.pixels;
        measured = measureWindow(m_window);
        range = windowFor(m_metrics.pixels);
        // The lengths found move the end and may move the window.
        updateMetrics(m_metrics.viewportDimension);
        notifyMetrics(m_metrics.pixels != pixels, false);
        for (auto& [index, node] : measured)
            if (!range.contains(index))
                release(index);
        strip =
            std::make_unique<RenderItemStrip>(m_options.axis, m_extents, m_metrics.pixels, m_options.reversed,
                                              [this](double wanted) { return onRemeasured(wanted); });
    } else {
        strip = std::make_unique<RenderItemStrip>(m_options.axis, fixedExtent(), m_metrics.pixels,
                                                  m_options.reversed);
    }
    for (int index = range.first; index < range.last; ++index) {
        if (const auto found = measured.find(index); found != measured.end()) {
            if (found->second)
                strip->addItem(index, std::move(found->second));
            continue;
        }
        if (WidgetView* view = fitView(index))
            strip->addItem(index, view->mount());
    }
    measured.clear();
    for (auto& [index, view] : m_stale)
        m_pool.push_back(view);
    m_stale.clear();
    for (WidgetView* idle : m_pool)
        if (idle->isPresent())
            idle->hide();
    m_strip = strip.get();
    m_shown = range;
    // Laid over the items, the bar hid the end of every item that reached the far edge.
    return ScrollbarHostView::over(m_pulls.wrap(std::move(strip)), showsBar, *this, m_scrollbar, this,
                                   [this] { return m_metrics.maxScrollExtent > 0; });
}

void ItemListView::keepInView(QWidget* target) {
    if (!WidgetView::isPresentTo(*target, this))
        return;
    const QRectF placed(target->mapTo(this, QPoint(0, 0)), target->size());
    const double shift = shiftToShow(placed, QRectF(rect()), m_options.axis);
    if (shift == 0)
        return;
    // A reversed list moves its content the other way.
    const double wanted = m_metrics.pixels + (m_options.reversed ? -shift : shift);
    controller().animateTo(std::clamp(wanted, m_metrics.minScrollExtent, m_metrics.maxScrollExtent), kMoveMs,
                           QEasingCurve(QEasingCurve::OutCubic));
}

void ItemListView::setPixels(double pixels) {
    if (!std::isfinite(pixels))
        return;
    const double clamped = std::clamp(pixels, m_metrics.minScrollExtent, m_metrics.maxScrollExtent);
    if (clamped == m_metrics.pixels)
        return;
    m_metrics.pixels = clamped;
    const ItemRange needed =
        m_options.measured ? itemsBetween(clamped, clamped + m_metrics.viewportDimension)
                           : itemWindow(m_count, fixedExtent(), clamped, m_metrics.viewportDimension, 0);
    const bool covered =
        needed.count() == 0 || (needed.first >= m_shown.first && needed.last <= m_shown.last);
    if (covered && m_strip) {
        m_strip->setScrollOffset(clamped);
        moveItems();
    } else {
        markNeedsBuild();
    }
    if (m_scrollbar)
        m_scrollbar->sync();
    const std::weak_ptr<bool> alive = m_alive;
    controller().notifyListeners();
    // The moved items are cut to the windows around them again in the next frame.
    if (!alive.expired())
        FrameScheduler::instance().requestGeometry();
}

void ItemListView::moveItems() {
    if (!isMounted() || !m_strip || !m_strip->hasSize())
        return;
    const Offset origin = rootNode()->globalOffset();
    for (std::size_t i = 0; i < m_strip->childCount(); ++i) {
        RenderBox& node = m_strip->childAt(i);
        auto* host = dynamic_cast<RenderViewHost*>(&node);
        WidgetView* view = host ? host->view() : nullptr;
        if (!view || !node.hasSize())
            continue;
        const Offset at = node.globalOffset();
        const QRect rect(int(std::lround(at.dx - origin.dx)), int(std::lround(at.dy - origin.dy)),
                         int(std::lround(node.size().width)), int(std::lround(node.size().height)));
        if (view->geometry() != rect)
            view->setGeometry(rect);
    }
}

void ItemListView::wheelEvent(QWheelEvent* event) {
    const std::optional<double> target =
        wheelTarget(*event, m_metrics, m_options.reversed, m_options.ordinaryWheelTurnsSideways);
    if (!target) {
        event->ignore();
        return;
    }
    event->accept();
    const double extent = fixedExtent();
    if (m_options.snapToItems && extent > 0) {
        // A turn goes on to the next item that way, as a swipe does: the items never rest between two.
        const double at = m_metrics.pixels / extent;
        const double item = *target > m_metrics.pixels ? std::floor(at + 1e-6) + 1 : std::ceil(at - 1e-6) - 1;
        const double settled =
            std::clamp(item * extent, m_metrics.minScrollExtent, m_metrics.maxScrollExtent);
        // Further turns while it goes there do not start it again.
        if (controller().isAnimating() && m_wheelSettle == settled)
            return;
        m_wheelSettle = settled;
        controller().animateTo(settled, kItemListSnapMs, QEasingCurve(QEasingCurve::OutCubic));
        return;
    }
    controller().stopAnimation();
    setPixels(*target);
}

} // namespace vyn
