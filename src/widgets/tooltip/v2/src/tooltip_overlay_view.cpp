/*
 * Draws the layers of an open tooltip: the bubble with its content, the arrow, and the dim barrier
 * of a modal one. The bubble lays out its content first and paints its background from the
 * resulting box, then reports that box's size to a waiting callback. The arrow and the barrier
 * have no content of their own and paint from their widget size. The barrier uses the same hole
 * for painting and for its widget mask, so look and pointer handling agree.
 */
#include "widgets/tooltip/v2/src/tooltip_overlay_view.h"

#include "layout/render_wrappers.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/tooltip/v2/src/tooltip_shapes.h"

#include <QPainter>
#include <QRegion>

namespace vyn {

BubbleView::BubbleView(std::shared_ptr<ViewableWidgetModel> content, Style style, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_content(std::move(content))
    , m_style(std::move(style)) {}

std::unique_ptr<RenderBox> BubbleView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    std::unique_ptr<RenderBox> content = m_content ? childrenNode(*m_content) : nullptr;
    // A missing model and a model without drawn children both end here, so the padding below
    // always has a child.
    if (!content)
        content = emptyBox();
    auto padded = std::make_unique<RenderPadding>(EdgeInsets::all(m_style.padding), std::move(content));
    // The width limit is outside the padding, so it includes it: with a padding of 14, the content
    // gets at most 300 - 28 = 272.
    auto box =
        std::make_unique<RenderConstrainedBox>(BoxConstraints{0, kMaxWidth, 0, kInfinity}, std::move(padded));
    // A borrowed pointer, taken before ownership passes to the caller. Painting and measuring look
    // up the laid-out rectangle through it.
    m_box = box.get();
    return box;
}

void BubbleView::paintEvent(QPaintEvent* event) {
    if (const auto rect = rectOf(m_box)) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(BoxPainter::roundedPath(*rect, m_style.radius), m_style.color);
    }
    WidgetView::paintEvent(event);
}

void BubbleView::layoutCompleted() {
    if (!m_measured)
        return;
    // Without a rectangle the callback stays stored, so a later layout can still report the size.
    const auto rect = rectOf(m_box);
    if (!rect)
        return;
    // The callback may remove this view: nothing is touched after it.
    const auto measured = std::exchange(m_measured, {});
    // The function was moved into a local first, so it outlives the view if the call destroys it,
    // and the member is already empty.
    measured(rect->size());
}

ArrowView::ArrowView(TooltipPosition position, QColor color, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_position(position)
    , m_color(std::move(color)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::unique_ptr<RenderBox> ArrowView::build(const BoxConstraints&) {
    return emptyBox();
}

void ArrowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(TooltipShapes::arrow(m_position, QSizeF(size())), m_color);
}

BarrierView::BarrierView(QRect hole, std::function<void()> onTap, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_hole(hole) {
    GestureRecognizer::Handlers handlers;
    handlers.onTap = std::move(onTap);
    m_taps.setHandlers(std::move(handlers));
    m_taps.attach(this);
}

QColor BarrierView::dimColor() {
    const bool light = ViewTheme::color(QStringLiteral("background")).lightness() >= 128;
    // Lightness runs from 0 to 255, so 128 splits it in half. The alphas are 97/255, about 0.38,
    // and 138/255, about 0.54.
    return QColor(0, 0, 0, light ? 0x61 : 0x8A);
}

std::unique_ptr<RenderBox> BarrierView::build(const BoxConstraints&) {
    return emptyBox();
}

void BarrierView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    // The mask is built from `rect()`, so it has to be computed again for the new size.
    cutHole();
}

void BarrierView::childrenPlaced() {
    // A frame that places the barrier again sets the cut of its clips in place of the hole.
    cutHole();
}

void BarrierView::cutHole() {
    // The trigger shows through, and keeps its gestures.
    const QRegion cut = QRegion(rect()).subtracted(QRegion(m_hole));
    if (mask() != cut)
        setMask(cut);
}

void BarrierView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(m_hole)));
    painter.fillRect(rect(), dimColor());
}

} // namespace vyn
