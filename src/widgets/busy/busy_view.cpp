#include "widgets/busy/busy_view.h"

#include "views/overlay_view.h"
#include "views/render_view_host.h"
#include "layout/render_wrappers.h"
#include "layout/screen_size.h"
#include "layout/stack_renderer.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/busy/busy_model.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace vyn {

namespace {
// One turn of the ring takes this long.
constexpr int kTurnMs = 1400;

/// The barrier of a modal indicator, laid over the whole page: it dims the page, takes every press
/// and wheel turn on it, and carries the indicator's ring above it.
class PageBarrierView final : public WidgetView {
public:
    PageBarrierView(BusyView* busy, QColor color)
        : WidgetView(nullptr)
        , m_busy(busy)
        , m_color(color) {}

    void setColor(const QColor& color) {
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override { return emptyBox(); }
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(rect(), m_color);
            if (m_busy && m_busy->isVisible() && window()) {
                painter.translate(m_busy->mapTo(window(), QPoint()) - mapTo(window(), QPoint()));
                m_busy->paintRing(painter);
            }
        }
        WidgetView::paintEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        WidgetView::showEvent(event);
        // Everything of the page lies beneath: a field that had the keyboard would go on taking the
        // keys typed behind the barrier.
        QWidget* focused = QApplication::focusWidget();
        QWidget* page = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        if (focused && page && page->isAncestorOf(focused) && !parentWidget()->isAncestorOf(focused))
            focused->clearFocus();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    QPointer<BusyView> m_busy;
    QColor m_color;
};

/// The overlay of the outermost page around `context` (the page's window manager when it has one),
/// or null outside a page.
OverlayView* pageOverlayOf(QObject* context) {
    IOverlayHost* outermost = nullptr;
    for (QObject* object = context; object; object = object->parent())
        if (auto* host = dynamic_cast<IOverlayHost*>(object))
            outermost = host;
    return outermost ? outermost->overlay() : nullptr;
}

} // namespace

BusyView::BusyView(std::shared_ptr<BusyModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    m_spin.setInterval(33);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        update();
        if (WidgetView* barrier = pageBarrier())
            barrier->update();
    });
    m_clock.start();
}

BusyView::~BusyView() {
    if (m_overlay && m_pageBarrier)
        m_overlay->remove(m_pageBarrier);
}

std::unique_ptr<RenderBox> BusyView::build(const BoxConstraints& constraints) {
    m_ring = nullptr;
    m_barrier = nullptr;
    auto* busy = dynamic_cast<BusyModel*>(model());
    m_blocking = false;
    const bool hadPageBarrier = m_wantsPageBarrier;
    m_wantsPageBarrier = busy && busy->visible() && busy->modal();
    // The overlay is changed after the frame, not while the page is laid out.
    if (m_wantsPageBarrier || hadPageBarrier)
        QMetaObject::invokeMethod(
            this, [this] { placePageBarrier(); }, Qt::QueuedConnection);
    if (!busy || !busy->visible()) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return offstage();
    }
    onLayout(constraints);
    auto stack = std::make_unique<StackRenderer>(*busy, Alignment::center());
    for (WidgetView* view : childViews(*busy))
        stack->addChild(view->mount(), view->layoutChildData());

    if (busy->modal()) {
        QColor barrier = ViewTheme::color(QStringLiteral("primary"));
        barrier.setAlphaF(0.25f);
        m_barrierColor = barrier;
        Size screen = ScreenSize::get();
        if (screen.isEmpty() && window())
            screen = {double(window()->width()), double(window()->height())};
        auto node = std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(screen));
        m_barrier = node.get();
        stack->addChild(
            std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, std::move(node)),
            LayoutBoxChildData());
    }

    const std::optional<double> size = busy->size();
    const double side = BusyModel::ringSide(size);
    m_stroke = BusyModel::ringStroke(size);
    if (const auto argb = Color::of(busy->color())) {
        m_color = QColor::fromRgba(*argb);
    } else {
        m_color = ViewTheme::color(QStringLiteral("inverseprimary"));
        m_color.setAlphaF(0.9f);
    }
    auto ring = std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({side, side}));
    m_ring = ring.get();
    stack->addChild(
        std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, std::move(ring)),
        LayoutBoxChildData());

    // A modal or blocking indicator takes every click; otherwise clicks reach what lies beneath it.
    m_blocking = busy->blocking();
    setAttribute(Qt::WA_TransparentForMouseEvents, !busy->modal() && !m_blocking);
    // The layers keep their own sizes, centred in the space the indicator is given.
    std::unique_ptr<RenderBox> centred =
        std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, std::move(stack));
    std::unique_ptr<RenderBox> content = addMargins(
        std::move(centred), busy->marginTop(), busy->marginRight(), busy->marginBottom(), busy->marginLeft());
    return applyConstraints(std::move(content), busy->constraints());
}

std::optional<QRectF> BusyView::ringRect() const {
    return rectOf(m_ring);
}

std::optional<QRectF> BusyView::barrierRect() const {
    return rectOf(m_barrier);
}

bool BusyView::blocks() const {
    return m_barrier != nullptr || m_blocking;
}

WidgetView* BusyView::pageBarrier() const {
    return m_overlay && m_pageBarrier ? m_overlay->entryView(m_pageBarrier) : nullptr;
}

void BusyView::placePageBarrier() {
    if (!m_wantsPageBarrier || !isVisible()) {
        if (m_overlay && m_pageBarrier)
            m_overlay->remove(m_pageBarrier);
        m_pageBarrier = 0;
        update();
        return;
    }
    if (auto* barrier = dynamic_cast<PageBarrierView*>(pageBarrier())) {
        barrier->setColor(m_barrierColor);
        return;
    }
    // Outside a page the barrier stays where the indicator is.
    OverlayView* overlay = pageOverlayOf(this);
    if (!overlay)
        return;
    m_overlay = overlay;
    OverlayView::Entry entry;
    entry.view = new PageBarrierView(this, m_barrierColor);
    m_pageBarrier = overlay->insert(std::move(entry));
    update();
}

void BusyView::layoutCompleted() {
    QWidget* focused = QApplication::focusWidget();
    if (!blocks() || !focused || isAncestorOf(focused) || focused->window() != window())
        return;
    // Covered where a click on the field would land on the indicator. A field that had the keyboard
    // when a fetch began would otherwise go on taking the keys typed behind the barrier.
    QWidget* top = window()->childAt(focused->mapTo(window(), focused->rect().center()));
    if (top && (top == this || isAncestorOf(top)))
        focused->clearFocus();
}

void BusyView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    // The barrier over the page carries the ring above it.
    if (pageBarrier())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto barrier = barrierRect())
        painter.fillRect(*barrier, m_barrierColor);
    paintRing(painter);
}

void BusyView::paintRing(QPainter& painter) const {
    const auto ring = ringRect();
    if (!ring)
        return;
    // An indeterminate ring: a three-quarter arc turning with time.
    const double half = m_stroke / 2;
    const QRectF arc = ring->adjusted(half, half, -half, -half);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const int turn = int(m_clock.elapsed() % kTurnMs) * 360 / kTurnMs;
    painter.drawArc(arc, (90 - turn) * 16, -270 * 16);
}

void BusyView::mousePressEvent(QMouseEvent* event) {
    if (blocks())
        event->accept();
    else
        WidgetView::mousePressEvent(event);
}

void BusyView::mouseReleaseEvent(QMouseEvent* event) {
    if (blocks())
        event->accept();
    else
        WidgetView::mouseReleaseEvent(event);
}

void BusyView::wheelEvent(QWheelEvent* event) {
    if (blocks())
        event->accept();
    else
        WidgetView::wheelEvent(event);
}

void BusyView::showEvent(QShowEvent* event) {
    WidgetView::showEvent(event);
    m_spin.start();
    if (m_wantsPageBarrier)
        QMetaObject::invokeMethod(
            this, [this] { placePageBarrier(); }, Qt::QueuedConnection);
}

void BusyView::hideEvent(QHideEvent* event) {
    m_spin.stop();
    // A page covered by another, or a box hidden around the indicator: its barrier goes with it.
    if (m_pageBarrier)
        QMetaObject::invokeMethod(
            this, [this] { placePageBarrier(); }, Qt::QueuedConnection);
    WidgetView::hideEvent(event);
}

} // namespace vyn
