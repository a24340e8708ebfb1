/*
 * Lays an icon out as a square leaf and paints its glyph there as text in the icon font. Layout
 * leaves two things for painting: the leaf, whose rectangle places the glyph, and the theme colour
 * in force at that moment. The glyph, size, rotation, colour and opacity are read from the model
 * again at each paint.
 */
#include "widgets/icon/icon_view.h"

#include "layout/render_leaf.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "views/view_theme.h"
#include "widgets/icon/icon_model.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace vyn {

// The base is initialised before m_icon, so it gets the pointer before the move empties it.
IconView::IconView(std::shared_ptr<IconModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_icon(std::move(model)) {
    // Clicks and the pointer go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

IconView::~IconView() = default;

QColor IconView::glyphColor() const {
    QColor color = m_themeColor.value_or(ViewTheme::color(QStringLiteral("inversesurface")));
    if (const auto argb = Color::of(m_icon->color()))
        color = QColor::fromRgba(*argb);
    // Opacity replaces the colour's own alpha instead of scaling it: a half-transparent colour
    // with opacity 1 is drawn solid.
    if (const auto opacity = m_icon->opacity())
        color.setAlphaF(float(std::clamp(*opacity, 0.0, 1.0)));
    return color;
}

std::unique_ptr<RenderBox> IconView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    // Read while the icon is laid out: what holds it may lend it a colour for that time only.
    m_themeColor = ViewTheme::color(QStringLiteral("inversesurface"));
    if (!m_icon->visible()) {
        // Forget the earlier layout's leaf, which this view does not own.
        m_node = nullptr;
        return offstage();
    }
    const double size = std::max(0.0, m_icon->size());
    auto node = std::make_unique<RenderLeaf>(Size{size, size});
    m_node = node.get();
    return node;
}

void IconView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const auto icon = Icon::of(m_icon->icon());
    const std::optional<QRectF> rect = rectOf(m_node);
    if (!rect || !icon)
        return;
    const double size = m_icon->size();
    const QRectF area = *rect;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // With the origin at the centre, rotation turns the glyph in place; a size of 24 gives a box
    // from -12 to 12.
    painter.translate(area.center());
    if (const double rotation = m_icon->rotation(); rotation != 0)
        painter.rotate(rotation);
    QFont font(Icon::fontFamily());
    // A pixel size must be above zero, so 0.5, cut to 0, becomes 1.
    font.setPixelSize(std::max(1, int(size)));
    painter.setFont(font);
    painter.setPen(glyphColor());
    const QRectF glyphBox(-size / 2, -size / 2, size, size);
    const char32_t codePoint = icon->codePoint();
    painter.drawText(glyphBox, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
}

} // namespace vyn
