/*
 * Shows a short text in a bubble on the page's overlay, placed near the tooltip's children. build
 * draws the children and copies the model's label into m_label, which decides whether a bubble may
 * appear at all. A tooltip event or a long press leads to showBubble, which measures a new
 * LabelBubbleView, places it and inserts it as an overlay entry. hideBubble removes that entry
 * when the pointer leaves, the page changes, the time runs out or the view goes away.
 */
#include "widgets/tooltip/v1/label_tooltip_view.h"

#include "helper/s.h"
#include "layout/render_leaf.h"
#include "observable/color.h"
#include "views/overlay_view.h"
#include "views/view_theme.h"
#include "widgets/text/font_service.h"
#include "widgets/text/text_style.h"
#include "widgets/tooltip/v1/label_tooltip_model.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// A value that does not read as a colour falls back to the theme's colour for the role.
QColor colorOr(const Value& value, const char* role) {
    if (const auto argb = Color::of(value))
        return QColor::fromRgba(*argb);
    return ViewTheme::color(QString::fromLatin1(role));
}

/// The theme's font at the size of its small body text.
QFont bubbleFont() {
    const QString theme = TextStyles::themeFont();
    QFont font(FontService::family(theme, theme));
    font.setPixelSize(int(std::lround(TextStyles::scale(TypeScaleRole::BodySmall).size)));
    return font;
}

// Measuring and painting share these flags, so the text wraps in the bubble as it did when its
// size was worked out.
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

} // namespace

LabelBubbleView::LabelBubbleView(QString text, QFont font, QColor background, QColor color, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_background(std::move(background))
    , m_color(std::move(color)) {}

QSizeF LabelBubbleView::sizeWithin(double maxWidth) const {
    // The floor of 1 keeps the width positive when maxWidth is no more than the 16 taken by the
    // padding. The great height below leaves the text free to wrap onto as many lines as it needs.
    const double textWidth = std::max(1.0, maxWidth - 2 * kHorizontalPadding);
    const QRectF text = QFontMetricsF(m_font).boundingRect(QRectF(0, 0, textWidth, 1e6), kTextFlags, m_text);
    // Rounding up keeps the text from losing a fraction of its room. A text of 50.2 by 14 gives
    // 66.2 by 22, which becomes 67 by the minimum height of 24.
    return {std::ceil(text.width() + 2 * kHorizontalPadding),
            std::max(kMinHeight, std::ceil(text.height() + 2 * kVerticalPadding))};
}

std::unique_ptr<RenderBox> LabelBubbleView::build(const BoxConstraints&) {
    // The bubble has no child views; its drawing is all in paintEvent.
    return std::make_unique<RenderLeaf>();
}

void LabelBubbleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The radius is at most half the shorter side, so a bubble 24 high gets 12 instead of 22.
    const double radius = std::min<double>(kRadius, std::min(box.width(), box.height()) / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    painter.fillPath(outline, m_background);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(
        box.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding),
        kTextFlags, m_text);
}

LabelTooltipView::LabelTooltipView(std::shared_ptr<LabelTooltipModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    // A long press shows the bubble too; the children keep the pointer.
    GestureRecognizer::Handlers handlers;
    handlers.translucent = true;
    handlers.onLongPress = [this] { showBubble(); };
    m_longPress.setHandlers(std::move(handlers));
    m_longPress.attach(this);
    // The navigator is given a plain pointer to this view, so the destructor has to take it back.
    PageNavigator::instance().addObserver(this);
}

LabelTooltipView::~LabelTooltipView() {
    PageNavigator::instance().removeObserver(this);
    hideBubble();
}

LabelTooltipModel* LabelTooltipView::labelTooltip() const {
    return dynamic_cast<LabelTooltipModel*>(model());
}

std::unique_ptr<RenderBox> LabelTooltipView::build(const BoxConstraints& constraints) {
    LabelTooltipModel* model = labelTooltip();
    if (!model || !model->visible()) {
        // An empty m_label also makes showBubble and the tooltip event decline until a later build
        // sets it again.
        m_label.clear();
        hideBubble();
        return offstage();
    }
    onLayout(constraints);
    std::unique_ptr<RenderBox> content = childrenNode(*model);
    if (!content)
        content = emptyBox();
    const std::optional<QString> label = model->label();
    if (S::isNullOrEmpty(label ? Value(*label) : Value())) {
        m_label.clear();
        hideBubble();
        unsetCursor();
        return content;
    }
    m_label = *label;
    setCursor(Qt::PointingHandCursor);
    return content;
}

LabelBubbleView* LabelTooltipView::bubble() const {
    // m_overlay turns null by itself when the overlay is destroyed, and an entry of 0 means that
    // no bubble is shown.
    return m_overlay && m_entry ? dynamic_cast<LabelBubbleView*>(m_overlay->entryView(m_entry)) : nullptr;
}

void LabelTooltipView::showBubble() {
    LabelTooltipModel* model = labelTooltip();
    OverlayView* overlay = OverlayView::of(this);
    // These checks come before hideBubble, so a declined request leaves a bubble that is already
    // up untouched.
    if (!model || m_label.isEmpty() || !overlay || !isPresentTo(*this, window()))
        return;
    // Removing the former bubble first keeps this view to one entry, as m_entry can remember only
    // one.
    hideBubble();
    auto* view =
        new LabelBubbleView(m_label, bubbleFont(), colorOr(model->backgroundcolor(), "surfacevariant"),
                            colorOr(model->color(), "onbackground"));
    // Centred on the children, below them unless the bubble only fits above; always inside the overlay,
    // which covers its page (and is laid out only once it holds an entry).
    const QWidget* page = overlay->parentWidget();
    const QSize room = page ? page->size() : overlay->size();
    const QRectF area(QPointF(0, 0), QSizeF(room));
    const QSizeF size = view->sizeWithin(area.width());
    const QWidget* covered = page ? page : overlay;
    // Both origins are taken in window coordinates, and their difference is the position within
    // the page. A view at (120, 300) on a page at (0, 50) lies at (120, 250).
    const QRectF target(QPointF(mapTo(window(), QPoint(0, 0)) - covered->mapTo(window(), QPoint(0, 0))),
                        QSizeF(this->size()));
    const QPointF middle = target.center();
    double top = middle.y() + kVerticalOffset;
    // On a page 600 high, with the middle at 580 and a bubble 24 high, below would end at 628, so
    // the top becomes 580 - 24 - 24 = 532. Above is chosen only if the bubble's top stays at 0 or
    // more.
    if (top + size.height() > area.bottom() && middle.y() - kVerticalOffset - size.height() >= 0)
        top = middle.y() - kVerticalOffset - size.height();
    // The inner max keeps the upper bound from falling below 0 when the bubble is wider than the
    // page, as std::clamp requires ordered bounds. With the middle at 20 and a width of 100, left
    // moves from -30 to 0.
    const double left =
        std::clamp(middle.x() - size.width() / 2, 0.0, std::max(0.0, area.width() - size.width()));
    const Rect at{left, top, size.width(), size.height()};

    OverlayView::Entry entry;
    entry.view = view;
    entry.passThrough = true;
    // The rectangle is captured by value and the size passed in is ignored, so the bubble stays
    // where it was placed when shown.
    entry.placement = [at](const Size&) { return at; };
    m_overlay = overlay;
    m_entry = overlay->insert(std::move(entry));
    // The guarded pointer covers a view that is destroyed before the time runs out.
    m_autoHide = Clock::instance().singleShot(kShowMs, [self = QPointer<LabelTooltipView>(this)] {
        if (self)
            self->hideBubble();
    });
}

void LabelTooltipView::hideBubble() {
    m_autoHide.reset();
    if (m_overlay && m_entry)
        m_overlay->remove(m_entry);
    // Clearing the entry makes a repeated call harmless, which matters because several events may
    // each ask for the bubble to go.
    m_entry = 0;
}

bool LabelTooltipView::event(QEvent* event) {
    // The pointer resting on the children (they have no tooltip of their own and pass the request up).
    if (event->type() == QEvent::ToolTip) {
        if (m_label.isEmpty()) {
            // An ignored tooltip event goes on to the parent widget, so an enclosing tooltip can
            // still answer it.
            event->ignore();
            return false;
        }
        showBubble();
        event->accept();
        return true;
    }
    return WidgetView::event(event);
}

void LabelTooltipView::leaveEvent(QEvent* event) {
    hideBubble();
    WidgetView::leaveEvent(event);
}

} // namespace vyn
