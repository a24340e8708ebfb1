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

constexpr double kItemListWheelStep = 60;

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
    handlers.onDragEnd = [this](const GestureDrag&) {
        m_pulls.release();
        const double extent = m_options.itemExtent;
        if (!m_options.snapToItems || extent <= 0)
            return;
        const double settled = std::round(m_metrics.pixels / extent) * extent;
        if (settled != m_metrics.pixels)
            controller().animateTo(settled, 200, QEasingCurve(QEasingCurve::OutCubic));
    };
    m_drag.setHandlers(std::move(handlers));
    m_drag.attach(this, [this](const QMouseEvent& event) {
        return event.button() == Qt::LeftButton && m_options.behavior.canDrag(itemListPointerKind(event));
    });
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

ItemRange ItemListView::windowFor(double pixels) const {
    const double viewport = m_metrics.viewportDimension;
    const double cache = m_options.cacheExtent.value_or(viewport / 2);
    return itemWindow(m_count, m_options.itemExtent, pixels, viewport, cache);
}

void ItemListView::updateMetrics(double viewport) {
    const double content = m_count * std::max(0.0, m_options.itemExtent);
    ScrollMetrics next = m_metrics;
    next.axis = m_options.axis;
    next.viewportDimension = viewport;
    next.minScrollExtent = 0;
    next.maxScrollExtent = std::max(0.0, content - viewport);
    next.pixels = std::clamp(m_metrics.pixels, 0.0, next.maxScrollExtent);
    const bool moved = next.pixels != m_metrics.pixels;
    const bool resized = next.maxScrollExtent != m_metrics.maxScrollExtent ||
                         next.viewportDimension != m_metrics.viewportDimension;
    m_metrics = next;
    if (!moved && !resized)
        return;
    // The listeners hear of it after the frame, when they may build again.
    const std::weak_ptr<bool> alive = m_alive;
    FrameScheduler::instance().addPostFrameCallback([this, alive, moved, resized] {
        if (alive.expired())
            return;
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

std::unique_ptr<RenderBox> ItemListView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    const Size window = constraints.biggest();
    const double viewport = m_options.axis == Axis::vertical ? window.height : window.width;
    m_count = m_delegate.count ? std::max(0, m_delegate.count()) : 0;
    updateMetrics(std::isfinite(viewport) ? viewport : 0);
    const ItemRange range = windowFor(m_metrics.pixels);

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
    auto strip = std::make_unique<RenderItemStrip>(m_options.axis, m_options.itemExtent, m_metrics.pixels,
                                                   m_options.reversed);
    for (int index = range.first; index < range.last; ++index) {
        WidgetView* view = viewAt(index);
        if (!view && m_delegate.viewFor) {
            WidgetView* recycled = nullptr;
            if (const auto stale = m_stale.find(index); stale != m_stale.end()) {
                recycled = stale->second;
                m_stale.erase(stale);
            } else if (!m_pool.empty()) {
                recycled = m_pool.back();
                m_pool.pop_back();
            }
            view = m_delegate.viewFor(index, recycled, this);
            if (recycled && view != recycled)
                m_pool.push_back(recycled);
            if (view && view != recycled)
                ++m_made;
            if (view)
                m_live[index] = view;
        }
        if (view)
            strip->addItem(index, view->mount());
    }
    for (auto& [index, view] : m_stale)
        m_pool.push_back(view);
    m_stale.clear();
    for (WidgetView* idle : m_pool)
        if (!idle->isHidden())
            idle->hide();
    m_strip = strip.get();
    m_shown = range;
    return m_pulls.wrap(std::move(strip));
}

void ItemListView::setPixels(double pixels) {
    if (!std::isfinite(pixels))
        return;
    const double clamped = std::clamp(pixels, m_metrics.minScrollExtent, m_metrics.maxScrollExtent);
    if (clamped == m_metrics.pixels)
        return;
    m_metrics.pixels = clamped;
    const ItemRange needed =
        itemWindow(m_count, m_options.itemExtent, clamped, m_metrics.viewportDimension, 0);
    const bool covered =
        needed.count() == 0 || (needed.first >= m_shown.first && needed.last <= m_shown.last);
    if (covered && m_strip) {
        m_strip->setScrollOffset(clamped);
        moveItems();
    } else {
        markNeedsBuild();
    }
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
    const QPoint pixel = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    double delta = 0;
    if (m_options.axis == Axis::vertical)
        delta = pixel.y() != 0 ? pixel.y() : angle.y() / 120.0 * kItemListWheelStep;
    else
        delta = pixel.x() != 0 ? pixel.x() : angle.x() / 120.0 * kItemListWheelStep;
    if (m_options.reversed)
        delta = -delta;
    const double target =
        std::clamp(m_metrics.pixels - delta, m_metrics.minScrollExtent, m_metrics.maxScrollExtent);
    // At the end in that direction the wheel goes on to the area around this one.
    if (delta == 0 || target == m_metrics.pixels) {
        event->ignore();
        return;
    }
    event->accept();
    controller().stopAnimation();
    setPixels(target);
}

} // namespace vyn
