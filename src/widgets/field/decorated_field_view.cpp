/*
 * Builds, lays out and paints a framed box around a subclass's native editor. build() copies
 * border, colours and error text from the model into members, which paintEvent() later draws
 * without reading the model again. fieldRect() turns the last built node into the box rectangle,
 * from which both the editor's place and the painting follow. Height, error line and painting all
 * measure with textFont(), so they must keep using the same font and gaps.
 */
#include "widgets/field/decorated_field_view.h"

#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/field/decorated_input_model.h"
#include "widgets/text/text_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

constexpr double kFieldPaddingX = 12;
constexpr double kFieldPaddingY = 12;

std::optional<quint32> fieldThemeRole(const QString& role) {
    return ViewTheme::color(role).rgba();
}

} // namespace

DecoratedFieldView::DecoratedFieldView(std::shared_ptr<DecoratedInputModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_decorated(std::move(model)) {}

DecoratedFieldView::~DecoratedFieldView() = default;

QFont DecoratedFieldView::textFont() {
    QFont font(TextStyles::themeFont());
    font.setPixelSize(int(kTextSize));
    return font;
}

// One text line plus the padding above and below: a line height of 17 gives 17 + 2 * 12 = 41.
double DecoratedFieldView::boxHeight() const {
    return QFontMetricsF(textFont()).height() + 2 * kFieldPaddingY;
}

void DecoratedFieldView::hideEditor() {
    if (QWidget* own = editor())
        own->hide();
}

// A field colour decides the hint by its luminance alone; its alpha plays no part. Pure green
// weighs 0.7152 and gets a black hint, pure red 0.2126 and gets a white one.
QColor DecoratedFieldView::hintColor() const {
    const std::optional<quint32> own = Color::of(m_decorated->color());
    if (!own)
        return ViewTheme::color(QStringLiteral("onsurfacevariant"));
    const QColor colour = QColor::fromRgba(*own);
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    // The sRGB channels must be made linear before they are weighted: a mid grey of 0.5 becomes
    // about 0.21, below the 0.4 limit, so its hint is white.
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    return luminance >= 0.4 ? QColor(0, 0, 0, 128) : QColor(255, 255, 255, 128);
}

// The error colour outranks the model's own border colour, which outranks the theme. Asking for
// the error state also updates the model's alarming flag.
QColor DecoratedFieldView::frameColor() const {
    if (m_decorated->returnErrorState())
        return ViewTheme::color(QStringLiteral("error"));
    if (const std::optional<quint32> own = Color::of(m_decorated->bordercolor()))
        return QColor::fromRgba(*own);
    return ViewTheme::defaultColor(QStringLiteral("outline"))
               ? ViewTheme::color(QStringLiteral("outline"))
               : ViewTheme::color(QStringLiteral("onbackground"));
}

std::unique_ptr<RenderBox> DecoratedFieldView::build(const BoxConstraints& constraints) {
    // The pointer refers to a node of the previous tree, so it is dropped before any return; a
    // hidden field then has no node to measure.
    m_field = nullptr;
    if (!m_decorated->visible()) {
        hideEditor();
        return offstage();
    }
    onLayout(constraints);
    configure();
    const QString border = m_decorated->border();
    m_underline = border == QLatin1String("bottom") || border == QLatin1String("underline");
    // Border "none" is expressed as width 0, which paintEvent() takes as no line; negative widths
    // are raised to 0.
    m_borderWidth = border == QLatin1String("none") ? 0 : std::max(0.0, m_decorated->borderwidth());
    m_radius = std::max(0.0, m_decorated->radius());
    m_borderColor = frameColor();
    m_fill = QColor::fromRgba(m_decorated->setFieldColor(fieldThemeRole));
    m_errorShown.reset();
    if (const std::optional<QString> error = m_decorated->returnErrorText())
        m_errorShown = errorPrefix() + *error;

    // The model's width wins; without one the field fills a bounded parent, and takes 200 where
    // the width is unbounded.
    const double width =
        m_decorated->width().value_or(constraints.hasBoundedWidth() ? constraints.maxWidth : 200);
    auto leaf = std::make_unique<RenderLeaf>(Size{std::max(0.0, width), 0});
    // The height grows by one text line and a gap of 4 while an error shows: with a line height of
    // 17, from 41 to 62. paintEvent() draws the error into exactly this extra room.
    leaf->setHeightForWidth(
        [this](double) { return boxHeight() + (m_errorShown ? QFontMetricsF(textFont()).height() + 4 : 0); });
    // Taken before the leaf is moved into its wrappers: ownership passes on, but the address stays
    // valid as long as the tree does. It marks the box without dense padding or margins.
    m_field = leaf.get();
    std::unique_ptr<RenderBox> node = std::move(leaf);
    if (m_decorated->dense())
        node = std::make_unique<RenderPadding>(EdgeInsets{4, 4, 4, 4}, std::move(node));
    node = addMargins(std::move(node), m_decorated->marginTop(), m_decorated->marginRight(),
                      m_decorated->marginBottom(), m_decorated->marginLeft());
    return applyConstraints(std::move(node), m_decorated->constraints());
}

std::optional<QRectF> DecoratedFieldView::fieldRect() const {
    const std::optional<QRectF> all = rectOf(m_field);
    if (!all)
        return std::nullopt;
    // The node also covers the error line, so its height is cut back to the box: 62 becomes 41.
    return QRectF(all->topLeft(), QSizeF(all->width(), std::min(all->height(), boxHeight())));
}

// Sideways the editor keeps the padding and the icon room; above and below it leaves only 4, so a
// box of 41 gives it 33.
QRectF DecoratedFieldView::editorArea(const QRectF& field) const {
    return field.adjusted(kFieldPaddingX + leadingSpace(), 4, -kFieldPaddingX - trailingSpace(), -4);
}

void DecoratedFieldView::layoutCompleted() {
    QWidget* own = editor();
    const std::optional<QRectF> field = fieldRect();
    if (own && field)
        own->setGeometry(editorArea(*field).toAlignedRect());
}

void DecoratedFieldView::resizeEvent(QResizeEvent* event) {
    // The base handles the resize first, then the editor is placed again from the resulting
    // rectangle.
    WidgetView::resizeEvent(event);
    layoutCompleted();
}

void DecoratedFieldView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const std::optional<QRectF> found = fieldRect();
    if (!found)
        return;
    const QRectF field = *found;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen draws half its width on either side of the path, so the outline moves in by half: a
    // border of 2 is inset by 1 and stays within the box. An underlined field is filled to its
    // square edges.
    const double inset = m_underline ? 0 : m_borderWidth / 2;
    const double radius = m_underline ? 0 : m_radius;
    QPainterPath outline;
    outline.addRoundedRect(field.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.fillPath(outline, m_fill);
    paintContent(painter, field);
    if (m_borderWidth > 0) {
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        if (m_underline)
            painter.drawLine(QPointF(field.left(), field.bottom() - m_borderWidth / 2),
                             QPointF(field.right(), field.bottom() - m_borderWidth / 2));
        else
            painter.drawPath(outline);
    }
    if (m_errorShown) {
        painter.setFont(textFont());
        painter.setPen(ViewTheme::color(QStringLiteral("error")));
        // Starts at the same gap of 4 that build() reserved, and may run on to the widget's right
        // edge, past the end of the box.
        const QRectF below(field.left(), field.bottom() + 4, width() - field.left(),
                           QFontMetricsF(textFont()).height());
        painter.drawText(below, Qt::AlignLeft | Qt::AlignVCenter, *m_errorShown);
    }
}

} // namespace vyn
