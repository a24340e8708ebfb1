/*
 * Draws a switch with its caption above the track and turns clicks and the Space key into changes
 * of the model. build() takes colours, caption and editability from the model and leaves m_box
 * pointing at the box it made; the rectangles for painting, hit testing and the tooltip derive
 * from it. The on/off state is not cached but read from the model when painting, so flip() needs
 * only a repaint.
 */
#include "widgets/switch/switch_view.h"

#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/switch/switch_model.h"
#include "widgets/text/text_style.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QPainter>
#include <QToolTip>

namespace vyn {

namespace {

// None when the theme has no default for the role, which lets switchRoleOr() fall back.
std::optional<QColor> switchThemeRole(const QString& role) {
    return ViewTheme::defaultColor(role) ? std::optional(ViewTheme::color(role)) : std::nullopt;
}

QColor switchRoleOr(const QString& role, const QString& fallback) {
    return switchThemeRole(role).value_or(ViewTheme::color(fallback));
}

// Scales the alpha already there: 0.5 faded by 0.75 gives 0.375.
QColor switchFaded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Shared by measuring and painting, so the caption fits the height reserved for it.
QFont switchCaptionFont() {
    const TypeScaleStyle style = TextStyles::scale(TextStyles::role(QStringLiteral("caption")));
    QFont font(TextStyles::themeFont());
    font.setPixelSize(qRound(style.size));
    font.setWeight(QFont::Weight(style.weight));
    return font;
}

} // namespace

SwitchView::SwitchView(std::shared_ptr<SwitchModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_switch(std::move(model)) {
    // Tab gives the focus, a click does not; Space works once the view has it.
    setFocusPolicy(Qt::TabFocus);
}

SwitchView::~SwitchView() = default;

double SwitchView::captionHeight() const {
    return m_label ? QFontMetricsF(switchCaptionFont()).height() : 0;
}

std::unique_ptr<RenderBox> SwitchView::build(const BoxConstraints& constraints) {
    // Cleared first: m_box is a plain pointer to the box of the previous build, and the early
    // return below sets no new one.
    m_box = nullptr;
    if (!m_switch->visible())
        return offstage();
    onLayout(constraints);
    m_editable = m_switch->enabled() && m_switch->editable() != false;

    const std::optional<quint32> own = Color::of(m_switch->color());
    m_thumbOn = own ? QColor::fromRgba(*own) : ViewTheme::color(QStringLiteral("primary"));
    m_trackOn = own ? switchFaded(QColor::fromRgba(*own), 0.65)
                    : switchRoleOr(QStringLiteral("inverseprimary"), QStringLiteral("onprimary"));
    m_thumbOff = switchRoleOr(QStringLiteral("oninversesurface"), QStringLiteral("surface"));
    m_trackOff = switchRoleOr(QStringLiteral("surfacevariant"), QStringLiteral("surface"));
    m_caption =
        switchFaded(switchRoleOr(QStringLiteral("onsurfacevariant"), QStringLiteral("onsurface")), 0.75);
    // Set before the box is made, because captionHeight() depends on it.
    m_label = m_switch->label();

    if (m_editable) {
        setToolTip(QString());
        setCursor(Qt::PointingHandCursor);
    } else {
        setToolTip(QStringLiteral("Locked"));
        setCursor(Qt::ForbiddenCursor);
    }

    const double width = m_switch->width().value_or(SwitchModel::kDefaultWidth);
    auto box = std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tight(Size{width, captionHeight() + kTrackHeight}));
    m_box = box.get();
    return box;
}

std::optional<QRectF> SwitchView::captionRect() const {
    const std::optional<QRectF> box = rectOf(m_box);
    if (!box || !m_label)
        return std::nullopt;
    return QRectF(box->left(), box->top(), box->width(), captionHeight());
}

std::optional<QRectF> SwitchView::trackRect() const {
    const std::optional<QRectF> box = rectOf(m_box);
    if (!box)
        return std::nullopt;
    // A box narrower than the standard track shrinks the track with it.
    const double width = std::min(kTrackWidth, box->width());
    return QRectF(box->left(), box->top() + captionHeight(), width, kTrackHeight);
}

QColor SwitchView::thumbColor() const {
    return m_switch->isOn() ? m_thumbOn : m_thumbOff;
}

QColor SwitchView::trackColor() const {
    return m_switch->isOn() ? m_trackOn : m_trackOff;
}

bool SwitchView::event(QEvent* event) {
    // An editable switch has an empty tooltip and takes the base class's path.
    if (event->type() != QEvent::ToolTip || toolTip().isEmpty())
        return WidgetView::event(event);
    const std::optional<QRectF> track = trackRect();
    if (!track)
        return WidgetView::event(event);
    // "Locked" shows above the switch, 12 over its track and centred on it, wherever the pointer is.
    const QPoint anchor = mapToGlobal(QPointF(track->center().x(), track->top()).toPoint());
    QToolTip::showText(anchor, toolTip(), this, track->toRect());
    // QToolTip picks its own position, so its label is found by class name and moved. For an
    // anchor at 100, 200 and a tip of 50 by 20, it lands at 75, 168.
    for (QWidget* tip : QApplication::topLevelWidgets())
        if (tip->inherits("QTipLabel") && tip->isVisible()) {
            tip->adjustSize();
            tip->move(anchor.x() - tip->width() / 2, anchor.y() - 12 - tip->height());
        }
    return true;
}

void SwitchView::paintEvent(QPaintEvent* event) {
    const std::optional<QRectF> track = trackRect();
    if (track) {
        // Scoped to this block, so that the painter has ended before the base class paints.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (const std::optional<QRectF> caption = captionRect()) {
            painter.setFont(switchCaptionFont());
            painter.setPen(m_caption);
            const QString text =
                QFontMetricsF(painter.font()).elidedText(*m_label, Qt::ElideRight, caption->width());
            painter.drawText(*caption, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        const bool on = m_switch->isOn();
        const double radius = track->height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor());
        painter.drawRoundedRect(*track, radius, radius);
        // The thumb is larger when on and sits at the right end: a track 32 high has radius 16,
        // giving a thumb radius of 12 on and 8 off.
        const double thumb = on ? radius - 4 : radius - 8;
        const QPointF centre(on ? track->right() - radius : track->left() + radius, track->center().y());
        painter.setBrush(thumbColor());
        painter.drawEllipse(centre, thumb, thumb);
    }
    WidgetView::paintEvent(event);
}

void SwitchView::flip() {
    if (!m_editable)
        return;
    // The task is not awaited. QCoro starts it at once, so it has run to its first suspension
    // before the repaint is requested.
    m_switch->onChange(!m_switch->isOn());
    update();
}

void SwitchView::mousePressEvent(QMouseEvent* event) {
    const std::optional<QRectF> track = trackRect();
    if (event->button() != Qt::LeftButton || !m_editable || !track || !track->contains(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void SwitchView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    // A flip needs press and release both inside the track; moving off before releasing cancels
    // it.
    m_pressed = false;
    const std::optional<QRectF> track = trackRect();
    if (track && track->contains(event->position()))
        flip();
    event->accept();
}

void SwitchView::keyPressEvent(QKeyEvent* event) {
    // While the switch is not editable, Space goes to the base class like other keys.
    if (m_editable && event->key() == Qt::Key_Space) {
        flip();
        event->accept();
        return;
    }
    WidgetView::keyPressEvent(event);
}

} // namespace vyn
