/*
 * Wraps a host element, opens its tooltip by gesture or on request, and manages the layers this
 * puts in the window's overlay. After the first frame, `loadHiddenOverlay` inserts an unseen
 * bubble to learn its size, which `showOverlay` later gives to `PositionManager`. Showing inserts
 * the barrier, bubble and arrow as needed and records their ids in `m_entries`; `hideOverlay`
 * removes them by that list. Callbacks that may run late hold a weak reference to `m_alive` or a
 * `QPointer`, so they do nothing once the view is gone.
 */
#include "widgets/tooltip/v2/tooltip_view.h"

#include "observable/color.h"
#include "system/system.h"
#include "views/frame_scheduler.h"
#include "views/overlay_view.h"
#include "views/render_view_host.h"
#include "views/view_theme.h"
#include "widgets/tooltip/v2/src/tooltip_overlay_view.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

namespace vyn {

namespace {

// Used when the tooltip names no opening method. With no system object yet, it falls back to the
// long press, as on a device without a mouse.
OpenMethods defaultOpener() {
    const System* system = System::existing();
    return system && system->mouse() ? OpenMethods::hover : OpenMethods::longpress;
}

} // namespace

// Position and opener are read here once; later changes to them in the model do not reach this
// view.
TooltipView::TooltipView(std::shared_ptr<TooltipModel> model, WidgetView* trigger, QWidget* parent)
    : WidgetView(model, parent)
    , m_trigger(trigger)
    , m_position(tooltipPositionFrom(model->position()))
    , m_opener(model->openMethod().value_or(defaultOpener())) {
    // The view becomes the trigger's Qt parent, so it places the trigger and deletes it along with
    // itself.
    if (m_trigger)
        m_trigger->setParent(this);
    GestureRecognizer::Handlers handlers;
    if (m_opener == OpenMethods::tap)
        handlers.onTap = [this] { toggle(); };
    else if (m_opener == OpenMethods::longpress)
        handlers.onLongPress = [this] { toggle(); };
    // The trigger keeps its own gestures.
    handlers.translucent = true;
    m_gestures.setHandlers(std::move(handlers));
    // Hover is handled by the enter and leave events, and manual tooltips open only through calls,
    // so neither needs the recognizer.
    if (m_opener == OpenMethods::tap || m_opener == OpenMethods::longpress)
        m_gestures.attach(this, [](const QMouseEvent& event) { return event.button() == Qt::LeftButton; });
    PageNavigator::instance().addObserver(this);
    // The bubble is measured once the page has been drawn.
    const std::weak_ptr<bool> alive = m_alive;
    // The callback cannot be withdrawn here, so it checks that the view still exists before using
    // `this`.
    FrameScheduler::instance().addPostFrameCallback([this, alive] {
        if (!alive.expired())
            loadHiddenOverlay();
    });
}

// The overlay does not belong to this view, so its entries must be removed explicitly, including a
// measuring bubble that has not reported yet.
TooltipView::~TooltipView() {
    *m_alive = false;
    PageNavigator::instance().removeObserver(this);
    hideOverlay();
    if (m_overlay && m_measuring)
        m_overlay->remove(m_measuring);
}

TooltipModel* TooltipView::tooltip() const {
    return dynamic_cast<TooltipModel*>(model());
}

// The wrapper stands in the trigger's place in the parent's layout, so it must pass on the
// trigger's layout data or that would be lost.
LayoutBoxChildData TooltipView::layoutChildData() const {
    return m_trigger ? m_trigger->layoutChildData() : WidgetView::layoutChildData();
}

std::unique_ptr<RenderBox> TooltipView::build(const BoxConstraints&) {
    if (!m_trigger)
        return emptyBox();
    return m_trigger->mount();
}

void TooltipView::toggle() {
    if (isShown())
        hideOverlay();
    else
        showOverlay();
}

void TooltipView::enterEvent(QEnterEvent* event) {
    WidgetView::enterEvent(event);
    if (m_opener != OpenMethods::hover)
        return;
    // Drops the timer of an earlier leave before showing, as the pointer is back over the host.
    m_hoverTimer.reset();
    showOverlay();
}

void TooltipView::leaveEvent(QEvent* event) {
    WidgetView::leaveEvent(event);
    if (m_opener != OpenMethods::hover)
        return;
    TooltipModel* model = tooltip();
    const qint64 timeout = model ? model->timeout() : 0;
    const std::weak_ptr<bool> alive = m_alive;
    // For hover the time-out counts from the moment the pointer leaves: 500 keeps the bubble for
    // 500 ms more, while 0 uses `kHoverExitMs`.
    m_hoverTimer = Clock::instance().singleShot(timeout > 0 ? timeout : kHoverExitMs, [this, alive] {
        if (!alive.expired())
            hideOverlay();
    });
}

void TooltipView::loadHiddenOverlay() {
    TooltipModel* model = tooltip();
    m_overlay = OverlayView::of(this);
    // The size is measured once; with `m_measured` set, no second hidden bubble is inserted.
    if (!model || !m_overlay || m_measured)
        return;
    // Laid out like the bubble, but white, square and unseen.
    auto* bubble = new BubbleView(std::static_pointer_cast<ViewableWidgetModel>(sharedModel()),
                                  {QColor(Qt::white), model->margins(), {}});
    // Opacity hides the bubble without taking it out of the layout, which a hidden widget would
    // leave.
    auto* invisible = new QGraphicsOpacityEffect(bubble);
    invisible->setOpacity(0);
    bubble->setGraphicsEffect(invisible);
    const std::weak_ptr<bool> alive = m_alive;
    bubble->onMeasured([this, alive](const QSizeF& size) {
        if (alive.expired())
            return;
        m_bubbleBox = {size.width(), size.height(), 0, 0};
        m_measured = true;
        // The id is cleared before the removal, so the destructor does not try to remove the same
        // entry again.
        const int measuring = std::exchange(m_measuring, 0);
        if (m_overlay)
            m_overlay->remove(measuring);
    });
    OverlayView::Entry entry;
    entry.view = bubble;
    entry.loose = true;
    entry.passThrough = true;
    // The same width limit as for the shown bubble, so that the content wraps alike and the
    // measured height holds.
    entry.placement = [](const Size& box) -> Rect { return {0, 0, BubbleView::kMaxWidth, box.height}; };
    m_measuring = m_overlay->insert(std::move(entry));
}

void TooltipView::showOverlay() {
    TooltipModel* model = tooltip();
    // Repeated calls are harmless: an open tooltip is left as it is, without a second set of
    // entries.
    if (isShown() || !model || !m_trigger || !isMounted() || !isPresentTo(*this, window()))
        return;
    QWidget* window = this->window();
    OverlayView* overlay = OverlayView::of(this);
    if (!overlay || !window)
        return;
    m_overlay = overlay;
    // Window coordinates are needed because `PositionManager` compares the bubble with the
    // window's size.
    const QPoint triggerAt = m_trigger->mapTo(window, QPoint(0, 0));
    const ElementBox trigger{double(m_trigger->width()), double(m_trigger->height()), double(triggerAt.x()),
                             double(triggerAt.y())};
    const ElementBox screen{double(window->width()), double(window->height()), 0, 0};
    // The bubble's size comes from the measuring pass, since the real bubble does not exist yet
    // when its place is chosen.
    const PositionManager placement(model->arrow(), {kArrowWidth, kArrowHeight, 0, 0}, trigger, m_bubbleBox,
                                    screen, model->distance(), model->radius());
    const ToolTipElementsDisplay display = placement.load(m_position);
    // The placement is in window coordinates; the overlay may lie elsewhere in the window.
    const QPoint origin = overlay->mapTo(window, QPoint(0, 0));
    // Subtracting the overlay's origin converts the coordinates: with the overlay 40 below the
    // window's top, a bubble at y = 132 goes to y = 92 in the overlay.
    const double dx = -origin.x();
    const double dy = -origin.y();

    // The theme's colour stays in use when the model's value yields no colour.
    QColor color = ViewTheme::color(QStringLiteral("surfacevariant"));
    if (const auto argb = Color::of(model->color()))
        color = QColor::fromRgba(*argb);

    if (model->modal()) {
        OverlayView::Entry barrier;
        // The hole is in overlay coordinates as well, so the same origin is subtracted.
        const QRect hole(triggerAt - origin, m_trigger->size());
        // The barrier goes once its tap is over, not while it handles it.
        QPointer<TooltipView> self(this);
        barrier.view = new BarrierView(hole, [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self.data(), [self] { self->hideOverlay(); }, Qt::QueuedConnection);
        });
        m_barrierEntry = overlay->insert(std::move(barrier));
        m_entries.push_back(m_barrierEntry);
    }
    OverlayView::Entry bubble;
    BubbleView::Style style;
    style.color = color;
    style.padding = model->margins();
    style.radius = {display.radiusTopLeft, display.radiusTopRight, display.radiusBottomLeft,
                    display.radiusBottomRight};
    bubble.view = new BubbleView(std::static_pointer_cast<ViewableWidgetModel>(sharedModel()), style);
    bubble.loose = true;
    const double bx = display.bubble.x + dx;
    const double by = display.bubble.y + dy;
    bubble.placement = [bx, by](const Size& box) -> Rect {
        // The bubble may use the height below its top edge: in an overlay 600 high with by = 132
        // that is 468. The lower bound of 0 prevents a negative height when it starts below the
        // overlay.
        return {bx, by, BubbleView::kMaxWidth, std::max(0.0, box.height - by)};
    };
    m_bubbleEntry = overlay->insert(std::move(bubble));
    m_entries.push_back(m_bubbleEntry);
    if (model->arrow()) {
        OverlayView::Entry arrow;
        // Uses the placement actually taken, so that after a fallback the arrow still points at
        // the trigger.
        arrow.view = new ArrowView(display.position, color);
        const Rect at{display.arrow.x + dx, display.arrow.y + dy, display.arrow.width, display.arrow.height};
        arrow.placement = [at](const Size&) { return at; };
        m_arrowEntry = overlay->insert(std::move(arrow));
        m_entries.push_back(m_arrowEntry);
    }
    m_shownAt = display;

    const qint64 timeout = model->timeout();
    // Hover is left out because `leaveEvent` already applies the time-out there.
    if (timeout > 0 && m_opener != OpenMethods::hover) {
        // One time-out per tooltip: a new opening starts it again.
        const std::weak_ptr<bool> alive = m_alive;
        m_autoHide = Clock::instance().singleShot(timeout, [this, alive] {
            if (alive.expired())
                return;
            // Moving the handle out leaves `m_autoHide` empty, so `hideOverlay` does not cancel
            // and destroy the timer whose callback is still running.
            const std::unique_ptr<TimerHandle> fired = std::move(m_autoHide);
            hideOverlay();
        });
    }
}

void TooltipView::hideOverlay() {
    // A hide ends the time-out of the bubble it hides.
    if (m_autoHide) {
        m_autoHide->cancel();
        m_autoHide.reset();
    }
    if (m_entries.empty())
        return;
    // The list is emptied before anything is removed, so if a removal leads back here, the second
    // call finds nothing to do.
    const std::vector<int> entries = std::exchange(m_entries, {});
    m_bubbleEntry = m_arrowEntry = m_barrierEntry = 0;
    m_shownAt.reset();
    if (m_overlay)
        for (int id : entries)
            m_overlay->remove(id);
}

// An id of 0 stands for no entry, so the result is null while the tooltip is closed; the arrow and
// barrier lookups work the same way.
WidgetView* TooltipView::bubbleView() const {
    return m_overlay && m_bubbleEntry ? m_overlay->entryView(m_bubbleEntry) : nullptr;
}

WidgetView* TooltipView::arrowView() const {
    return m_overlay && m_arrowEntry ? m_overlay->entryView(m_arrowEntry) : nullptr;
}

WidgetView* TooltipView::barrierView() const {
    return m_overlay && m_barrierEntry ? m_overlay->entryView(m_barrierEntry) : nullptr;
}

} // namespace vyn
