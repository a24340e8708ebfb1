#include "widgets/busy/busy_view.h"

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

namespace vyn {

namespace {
// One turn of the ring takes this long.
constexpr int kTurnMs = 1400;
} // namespace

BusyView::BusyView(std::shared_ptr<BusyModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    m_spin.setInterval(33);
    connect(&m_spin, &QTimer::timeout, this, [this] { update(); });
    m_clock.start();
}

BusyView::~BusyView() = default;

std::unique_ptr<RenderBox> BusyView::build(const BoxConstraints& constraints) {
    m_ring = nullptr;
    m_barrier = nullptr;
    auto* busy = dynamic_cast<BusyModel*>(model());
    m_blocking = false;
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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto barrier = barrierRect())
        painter.fillRect(*barrier, m_barrierColor);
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
}

void BusyView::hideEvent(QHideEvent* event) {
    m_spin.stop();
    WidgetView::hideEvent(event);
}

} // namespace vyn
