#include "widgets/box/box_view.h"

#include "helper/log.h"
#include "views/render_view_host.h"
#include "layout/flex_renderer.h"
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"
#include "layout/wrap_renderer.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/box/box_model.h"
#include "widgets/decorated/image_blur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace vyn {

namespace {

/// Whether `content` is a layout of no children, padded or not, which paints nothing of its own.
bool holdsNothing(const RenderBox* content) {
    if (const auto* align = dynamic_cast<const RenderAlign*>(content))
        content = align->child();
    if (content && typeid(*content) == typeid(RenderPadding))
        content = static_cast<const RenderPadding*>(content)->child();
    const auto* layout = dynamic_cast<const BoxRenderer*>(content);
    return layout && layout->childCount() == 0;
}

// The named colour "blur": white at 26 of 255, which frosts what lies behind the box.
constexpr quint32 kFrostColor = 0x1AFFFFFF;

std::optional<QColor> colorOf(const Value& value) {
    if (const auto argb = Color::of(value))
        return QColor::fromRgba(*argb);
    return std::nullopt;
}

QPointF pointOf(const QRectF& rect, const Alignment& alignment) {
    return {rect.center().x() + alignment.x * rect.width() / 2,
            rect.center().y() + alignment.y * rect.height() / 2};
}

} // namespace

QPainterPath BoxPainter::roundedPath(const QRectF& rect, const BorderRadius& radius) {
    QPainterPath path;
    if (radius.isZero()) {
        path.addRect(rect);
        return path;
    }
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const auto clamp = [limit](double r) { return std::clamp(r, 0.0, std::max(0.0, limit)); };
    const double tl = clamp(radius.topLeft);
    const double tr = clamp(radius.topRight);
    const double br = clamp(radius.bottomRight);
    const double bl = clamp(radius.bottomLeft);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0)
        path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void BoxPainter::paintBackground(QPainter& painter, const QRectF& rect, const BoxDecoration& decoration) {
    if (rect.isEmpty())
        return;
    if (decoration.radius.isZero() && decoration.gradient.empty()) {
        if (decoration.color)
            painter.fillRect(rect, *decoration.color);
        return;
    }
    const QPainterPath path = roundedPath(rect, decoration.radius);
    if (!decoration.gradient.empty()) {
        if (!decoration.begin || !decoration.end)
            return;
        QLinearGradient gradient(pointOf(rect, *decoration.begin), pointOf(rect, *decoration.end));
        const auto count = decoration.gradient.size();
        for (size_t i = 0; i < count; ++i)
            gradient.setColorAt(count < 2 ? 0 : double(i) / double(count - 1), decoration.gradient[i]);
        painter.fillPath(path, gradient);
    } else if (decoration.color) {
        painter.fillPath(path, *decoration.color);
    }
}

void BoxPainter::paintBorder(QPainter& painter, const QRectF& rect, const BoxBorder& border,
                             const BorderRadius& radius) {
    if (rect.isEmpty() || border.widths.isZero() || border.color.alpha() == 0)
        return;
    const EdgeInsets& w = border.widths;
    if (radius.isZero()) {
        // Square corners: the sides are plain bands.
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), w.top), border.color);
        painter.fillRect(QRectF(rect.left(), rect.bottom() - w.bottom, rect.width(), w.bottom), border.color);
        const double middle = std::max(0.0, rect.height() - w.top - w.bottom);
        painter.fillRect(QRectF(rect.left(), rect.top() + w.top, w.left, middle), border.color);
        painter.fillRect(QRectF(rect.right() - w.right, rect.top() + w.top, w.right, middle), border.color);
        return;
    }
    const QRectF inner = rect.adjusted(w.left, w.top, -w.right, -w.bottom);
    // The inner edge keeps the curve of the outer one, less the width of the sides that meet there.
    const BorderRadius innerRadius{std::max(0.0, radius.topLeft - std::max(w.left, w.top)),
                                   std::max(0.0, radius.topRight - std::max(w.right, w.top)),
                                   std::max(0.0, radius.bottomLeft - std::max(w.left, w.bottom)),
                                   std::max(0.0, radius.bottomRight - std::max(w.right, w.bottom))};
    // The inner outline lies inside the outer one, so an odd-even fill of both is the ring (far cheaper
    // than a path subtraction or a stroke).
    QPainterPath ring = roundedPath(rect, radius);
    if (inner.width() > 0 && inner.height() > 0) {
        ring.addPath(roundedPath(inner, innerRadius));
        ring.setFillRule(Qt::OddEvenFill);
    }
    painter.fillPath(ring, border.color);
}

void BoxPainter::paintShadow(QPainter& painter, const QRectF& rect, const BorderRadius& radius,
                             const BoxShadow& shadow) {
    if (rect.isEmpty() || shadow.color.alpha() == 0)
        return;
    const QRectF cast =
        rect.adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius)
            .translated(shadow.offset);
    BorderRadius spread = radius;
    if (!radius.isZero()) {
        spread = {radius.topLeft + shadow.spreadRadius, radius.topRight + shadow.spreadRadius,
                  radius.bottomLeft + shadow.spreadRadius, radius.bottomRight + shadow.spreadRadius};
    }
    const QPainterPath path = roundedPath(cast, spread);
    // The blur radius of a shadow is about twice its standard deviation.
    const double sigma = shadow.blurRadius * 0.57735 + 0.5;
    if (shadow.blurRadius <= 0) {
        painter.fillPath(path, shadow.color);
        return;
    }
    const double margin = std::ceil(sigma * 3);
    const QRectF area = cast.adjusted(-margin, -margin, margin, margin);
    if (area.width() * area.height() > 16e6) {
        painter.fillPath(path, shadow.color);
        return;
    }
    QImage image(area.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.topLeft());
        p.fillPath(path, shadow.color);
    }
    blurImage(image, std::max(1, int(std::lround(sigma))));
    painter.drawImage(area.topLeft(), image);
}

BoxView::BoxView(std::shared_ptr<BoxModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

BoxView::~BoxView() = default;

BoxModel* BoxView::boxModel() const {
    return dynamic_cast<BoxModel*>(model());
}

std::optional<Alignment> BoxView::toGradientAlignment(const QString& word) {
    return WidgetAlignment::pointNamed(word);
}

std::vector<QColor> BoxView::getGradientColors(const QColor& color, const QColor& color2,
                                               const std::optional<QColor>& color3,
                                               const std::optional<QColor>& color4) {
    std::vector<QColor> colors{color, color2};
    if (color3)
        colors.push_back(*color3);
    if (color4)
        colors.push_back(*color4);
    return colors;
}

std::optional<BoxBorder> BoxView::getBorder() const {
    const BoxModel* box = boxModel();
    if (!box)
        return std::nullopt;
    const QString word = box->border();
    if (word == QLatin1String("none"))
        return std::nullopt;
    BoxBorder border;
    border.color = colorOf(box->bordercolor()).value_or(ViewTheme::color(QStringLiteral("oninversesurface")));
    const double width = box->borderwidth();
    const bool all = word == QLatin1String("all");
    const bool top = all || word == QLatin1String("top") || word == QLatin1String("vertical");
    const bool bottom = all || word == QLatin1String("bottom") || word == QLatin1String("vertical");
    const bool left = all || word == QLatin1String("left") || word == QLatin1String("horizontal");
    const bool right = all || word == QLatin1String("right") || word == QLatin1String("horizontal");
    border.widths = {left ? width : 0, top ? width : 0, right ? width : 0, bottom ? width : 0};
    return border;
}

std::optional<BoxShadow> BoxView::getShadow() const {
    const BoxModel* box = boxModel();
    if (!box)
        return std::nullopt;
    const double elevation = box->elevation().value_or(0);
    if (!(elevation > 0))
        return std::nullopt;
    BoxShadow shadow;
    shadow.color = colorOf(box->shadowcolor()).value_or(QColor(0, 0, 0, 66));
    shadow.offset = QPointF(box->shadowx(), box->shadowy());
    shadow.blurRadius = elevation * 2;
    shadow.spreadRadius = elevation;
    return shadow;
}

BoxDecoration BoxView::getBoxDecoration(const BorderRadius& radius) const {
    BoxDecoration decoration;
    decoration.radius = radius;
    const BoxModel* box = boxModel();
    if (!box)
        return decoration;
    decoration.shadow = getShadow();
    const std::optional<QColor> color = colorOf(box->color());
    const std::optional<QColor> color2 = colorOf(box->color2());
    if (color && color2) {
        decoration.gradient =
            getGradientColors(*color, *color2, colorOf(box->color3()), colorOf(box->color4()));
        decoration.begin = toGradientAlignment(box->start());
        decoration.end = toGradientAlignment(box->end());
        if (!decoration.begin || !decoration.end) {
            // A word that names no point of the box takes the point facing the other end (the defaults
            // top and bottom face each other), so the gradient still runs across the box.
            const QString words = box->start() + QLatin1Char('/') + box->end();
            if (words != rare().unknownGradientWords) {
                rare().unknownGradientWords = words;
                Log::warning(QStringLiteral("Gradient start \"%1\" or end \"%2\" names no point of the box; "
                                            "it runs to the point facing the other end")
                                 .arg(box->start(), box->end()),
                             QStringLiteral("box.View"));
            }
            if (!decoration.begin && !decoration.end) {
                decoration.begin = Alignment::topCenter();
                decoration.end = Alignment::bottomCenter();
            } else if (!decoration.begin) {
                decoration.begin = Alignment{-decoration.end->x, -decoration.end->y};
            } else {
                decoration.end = Alignment{-decoration.begin->x, -decoration.begin->y};
            }
        }
    } else {
        decoration.color = color;
    }
    return decoration;
}

TextDirection BoxView::ambientDirection() const {
    return layoutDirection() == Qt::RightToLeft ? TextDirection::rtl : TextDirection::ltr;
}

std::unique_ptr<RenderBox> BoxView::buildInnerContent(const WidgetAlignment& alignment) {
    BoxModel* box = boxModel();
    const LayoutType layout = box->layoutType();
    const std::vector<WidgetView*> views = childViews(*box);
    // A row or column without children or padding keeps nothing of its renderer but its sizing, which
    // `buildInnerBox` gives the box (most boxes of a page are such leaves).
    if (views.empty() && layout != LayoutType::stack && !box->wrap() && !box->paddingTop())
        return nullptr;
    std::unique_ptr<BoxRenderer> renderer;
    if (layout == LayoutType::stack) {
        auto stack = std::make_unique<StackRenderer>(*box, alignment.alignment, ambientDirection());
        stack->setClipBehavior(Clip::antiAlias);
        renderer = std::move(stack);
    } else if (box->wrap()) {
        auto wrap = std::make_unique<WrapRenderer>(
            layout == LayoutType::row ? Axis::horizontal : Axis::vertical, alignment.wrapAlignment,
            alignment.wrapCrossAlignment, alignment.wrapAlignment, ambientDirection());
        wrap->setClipBehavior(Clip::antiAlias);
        renderer = std::move(wrap);
    } else {
        const Axis axis = layout == LayoutType::row ? Axis::horizontal : Axis::vertical;
        auto flex = std::make_unique<FlexRenderer>(
            *box, axis, alignment.mainAxisAlignment, alignment.crossAxisAlignment,
            FlexRenderer::getEffectiveTextDirection(axis, alignment.crossAxisAlignment, ambientDirection()));
        flex->setClipBehavior(Clip::antiAlias);
        renderer = std::move(flex);
    }
    for (WidgetView* view : views)
        renderer->addChild(view->mount(), view->layoutChildData());
    return renderer;
}

std::unique_ptr<RenderBox> BoxView::addPadding(std::unique_ptr<RenderBox> content) const {
    const BoxModel* box = boxModel();
    if (!box->paddingTop())
        return content;
    const EdgeInsets insets{box->paddingLeft().value_or(0), box->paddingTop().value_or(0),
                            box->paddingRight().value_or(0), box->paddingBottom().value_or(0)};
    return std::make_unique<RenderPadding>(insets, std::move(content));
}

std::unique_ptr<RenderBox> BoxView::buildInnerBox(std::unique_ptr<RenderBox> content,
                                                  const BoxConstraints& constraints,
                                                  const Alignment& alignment) {
    const BoxModel* box = boxModel();
    const bool horizontally = box->expandHorizontally();
    const bool vertically = box->expandVertically();
    bool expand = box->expand();
    if (horizontally && !constraints.hasBoundedWidth())
        expand = false;
    // A box that grows in height inside an unbounded height (a scrolling column) takes its content's.
    const bool unboundedGrowth = vertically && !constraints.hasBoundedHeight();
    const bool aligned = !unboundedGrowth && expand;
    if (!content) {
        // The renderer's parent was the alignment, which stood here, or else the background's node,
        // which stands above unless the border's node draws the background.
        const bool parentHere = aligned || m_border;
        content = std::make_unique<RenderEmptyFlex>(*box, aligned, horizontally, vertically,
                                                    parentHere ? RenderEmptyFlex::WidthFrom::self
                                                               : RenderEmptyFlex::WidthFrom::parent);
    } else {
        if (aligned) {
            content = std::make_unique<RenderAlign>(
                alignment, horizontally ? std::nullopt : std::optional(1.0),
                vertically ? std::nullopt : std::optional(1.0), std::move(content));
        }
        // Nothing inside an empty box paints, takes a hit or holds a view: a clip there would cut nothing.
        if (cutsContent() && !holdsNothing(content.get()))
            content = std::make_unique<RenderClip>(m_decoration.radius, Clip::antiAlias, std::move(content));
    }
    // The border's node draws the background too, inside its widths: the content lies where the
    // background does.
    if (m_border)
        return content;
    auto background = std::make_unique<RenderDecoratedBox>(
        EdgeInsets{}, m_decoration.paintsBackground() || m_decoration.shadow.has_value(), std::move(content));
    m_backgroundNode = background.get();
    return background;
}

std::unique_ptr<RenderBox> BoxView::decorate(std::unique_ptr<RenderBox> content,
                                             const BoxConstraints& constraints,
                                             const WidgetAlignment& alignment) {
    BoxModel* box = boxModel();
    content = addPadding(std::move(content));
    m_border = getBorder();
    const BorderRadius radius = box->borderRadius();
    m_decoration = getBoxDecoration(radius);
    content = buildInnerBox(std::move(content), constraints, alignment.alignment);
    if (m_border) {
        auto bordered = std::make_unique<RenderDecoratedBox>(m_border->widths, true, std::move(content));
        m_borderNode = bordered.get();
        content = std::move(bordered);
    }
    applyEffects();
    content = applyConstraints(std::move(content), box->constraints());
    return addMargins(std::move(content), box->marginTop(), box->marginRight(), box->marginBottom(),
                      box->marginLeft());
}

void BoxView::applyEffects() {
    const BoxModel* box = boxModel();
    if (box->opacity()) {
        const double alpha = viewOpacity();
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

void BoxView::layoutCompleted() {
    // The content is seen blurred under the box's own background and border: each child view carries
    // the blur (one it has of its own, such as an opacity, is left alone).
    const bool blur = boxModel() && boxModel()->blur();
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!dynamic_cast<WidgetView*>(object) || !child)
            continue;
        auto* current = dynamic_cast<QGraphicsBlurEffect*>(child->graphicsEffect());
        if (blur && !child->graphicsEffect()) {
            auto* effect = new QGraphicsBlurEffect(child);
            // A Gaussian blur of standard deviation 5.
            effect->setBlurRadius(10);
            child->setGraphicsEffect(effect);
        } else if (!blur && current) {
            child->setGraphicsEffect(nullptr);
        }
    }
}

std::unique_ptr<RenderBox> BoxView::build(const BoxConstraints& constraints) {
    m_backgroundNode = nullptr;
    m_borderNode = nullptr;
    BoxModel* box = boxModel();
    if (!box || !box->visible()) {
        m_decoration = {};
        m_border.reset();
        return offstage();
    }
    onLayout(constraints);
    const WidgetAlignment alignment = box->widgetAlignment();
    return decorate(buildInnerContent(alignment), constraints, alignment);
}

std::optional<QRectF> BoxView::decorationRect() const {
    if (m_borderNode)
        return placeOf(m_borderNode->child());
    return placeOf(m_backgroundNode);
}

std::optional<QRectF> BoxView::placeOf(const RenderBox* node) const {
    std::optional<QRectF> rect = rectOf(node);
    if (rect)
        rect->translate(boxOrigin());
    return rect;
}

std::optional<QRect> BoxView::shadowBounds() const {
    if (!m_decoration.shadow)
        return std::nullopt;
    const auto rect = decorationRect();
    if (!rect)
        return std::nullopt;
    const BoxShadow& shadow = *m_decoration.shadow;
    // As far as the blur of the spread and offset outline reaches.
    const double reach = shadow.spreadRadius + std::ceil((shadow.blurRadius * 0.57735 + 0.5) * 3) + 1;
    return rect->translated(shadow.offset).adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

void BoxView::paintShadow(QPainter& painter, const QPoint& origin) {
    if (!m_decoration.shadow)
        return;
    const auto rect = decorationRect();
    const double opacity = viewOpacity();
    if (!rect || opacity <= 0)
        return;
    // The box fades as a whole, its shadow with it.
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    BoxPainter::paintShadow(painter, rect->translated(origin), m_decoration.radius, *m_decoration.shadow);
    painter.restore();
}

double BoxView::viewOpacity() const {
    const BoxModel* box = boxModel();
    const std::optional<double> opacity = box ? box->opacity() : std::nullopt;
    if (!opacity)
        return 1;
    return std::isnan(*opacity) ? 0.0 : std::clamp(*opacity, 0.0, 1.0);
}

std::optional<std::pair<QImage, QRect>> BoxPainter::paintedBeneath(QPainter& painter, const QRectF& rect) {
    // What lies behind is what has been painted so far on the device this painter draws on (the
    // window's backing store, or the image a window is rendered into).
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || rect.isEmpty())
        return std::nullopt;
    auto* target = static_cast<QImage*>(device);
    const QRect area = painter.deviceTransform().mapRect(rect).toAlignedRect() & target->rect();
    if (area.isEmpty())
        return std::nullopt;
    return std::pair{target->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied), area};
}

void BoxPainter::paintFrost(QPainter& painter, const QRectF& rect, const BorderRadius& radius, double sigma) {
    auto beneath = paintedBeneath(painter, rect);
    if (!beneath)
        return;
    auto& [behind, area] = *beneath;
    const qreal ratio = static_cast<QImage*>(painter.paintEngine()->paintDevice())->devicePixelRatio();
    blurImage(behind, std::max(1, int(std::lround(sigma * ratio))));
    behind.setDevicePixelRatio(ratio);
    painter.save();
    painter.setClipPath(roundedPath(rect, radius), Qt::IntersectClip);
    const QTransform toLogical = painter.deviceTransform().inverted();
    painter.drawImage(toLogical.mapRect(QRectF(area)), behind);
    painter.restore();
}

/// Laid over a rounded box's child views while one of them crosses the outline: the box paints its
/// corners on it (`BoxView::paintCorners`). It takes no input and is not a view of any model.
class BoxCornerCover final : public QWidget {
public:
    explicit BoxCornerCover(BoxView& box)
        : QWidget(&box)
        , m_box(box) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_box.paintCorners(painter);
    }

private:
    BoxView& m_box;
};

std::optional<QRectF> BoxView::outlineRect() const {
    if (m_borderNode)
        return placeOf(m_borderNode);
    return placeOf(m_backgroundNode);
}

bool BoxView::childCrossesOutline() const {
    if (m_decoration.radius.isZero())
        return false;
    const std::optional<QRectF> rect = decorationRect();
    if (!rect)
        return false;
    // Traced for the first child shown: most boxes with round corners hold none.
    std::optional<QPainterPath> outline;
    for (QObject* object : children()) {
        const auto* child = dynamic_cast<WidgetView*>(object);
        if (!child || !child->isPresent())
            continue;
        if (!outline)
            outline = BoxPainter::roundedPath(*rect, m_decoration.radius);
        if (!outline->contains(QRectF(child->geometry())))
            return true;
    }
    return false;
}

bool BoxView::coversCorners() const {
    return m_rare && m_rare->cover && !m_rare->cover->isHidden();
}

BoxView::Rare& BoxView::rare() const {
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

void BoxView::childrenPlaced() {
    const bool cover = childCrossesOutline();
    if (cover == coversCorners()) {
        if (cover) {
            QWidget* shown = m_rare->cover;
            if (shown->geometry() != rect())
                shown->setGeometry(rect());
            shown->raise();
        }
        return;
    }
    QWidget*& laid = rare().cover;
    if (cover) {
        if (!laid)
            laid = new BoxCornerCover(*this);
        laid->setGeometry(rect());
        laid->show();
        laid->raise();
    } else {
        laid->hide();
    }
    // The box paints its background and border differently under the cover.
    update();
}

void BoxView::paintCorners(QPainter& painter) {
    const std::optional<QRectF> outer = outlineRect();
    if (!outer)
        return;
    const QPainterPath outline = BoxPainter::roundedPath(*outer, m_decoration.radius);
    // Outside the outline within the box's rectangle: the outline lies inside it, so the odd-even fill
    // of both is the corners.
    QPainterPath corners;
    corners.addRect(outer->adjusted(-1, -1, 1, 1));
    corners.addPath(outline);
    corners.setFillRule(Qt::OddEvenFill);
    const QTransform toDevice = painter.deviceTransform();
    const QTransform toLogical = toDevice.inverted();
    static const std::vector<std::pair<QImage, QRect>> nothingBehind;
    for (auto [behind, area] : m_rare ? m_rare->behind : nothingBehind) {
        // Worked on pixel for pixel: the copy keeps the device's ratio, with which the mask below would
        // be drawn onto it scaled up on a screen of more than one pixel to a point.
        behind.setDevicePixelRatio(1);
        // Each pixel keeps of what the box and its children painted as much as the outline covers, and
        // takes the rest from what lay behind: first the painted part is cleared as much as the corners
        // cover, then the part of what lay behind is added.
        QImage coverage(behind.size(), QImage::Format_ARGB32_Premultiplied);
        coverage.fill(Qt::transparent);
        {
            QPainter mask(&coverage);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.setTransform(toDevice * QTransform::fromTranslate(-area.left(), -area.top()));
            mask.fillPath(corners, Qt::black);
        }
        {
            QPainter patch(&behind);
            patch.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            patch.drawImage(0, 0, coverage);
        }
        const QRectF target = toLogical.mapRect(QRectF(area));
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(target, coverage);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.drawImage(target, behind);
        painter.restore();
    }
    if (m_border) {
        painter.setRenderHint(QPainter::Antialiasing);
        BoxPainter::paintBorder(painter, *outer, *m_border, m_decoration.radius);
    }
}

void BoxView::readEffects() const {
    if (m_effectsRead == buildCount())
        return;
    m_effectsRead = buildCount();
    const BoxModel* box = boxModel();
    const auto argb = box ? Color::of(box->color()) : std::nullopt;
    m_frosted = argb && *argb == kFrostColor;
    m_drawsLeaves = box && !box->blur();
}

bool BoxView::isFrosted() const {
    readEffects();
    return m_frosted;
}

bool BoxView::paintsLeaves() const {
    readEffects();
    return m_drawsLeaves;
}

bool BoxView::paintsAsLeaf() const {
    // The views made of boxes take input or draw more than the box.
    return typeid(*this) == typeid(BoxView) && !isFrosted();
}

void BoxView::paintLeaf(QPainter& painter) {
    paintBox(painter);
}

void BoxView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintBox(painter);
    paintLeaves(painter, event->region());
}

void BoxView::paintBox(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const bool covered = coversCorners();
    if (m_rare)
        m_rare->behind.clear();
    if (covered) {
        // What lies behind the rounded corners, before the box paints over them.
        if (const auto outer = outlineRect()) {
            const BorderRadius& r = m_decoration.radius;
            const QRectF& o = *outer;
            const double most = std::min(o.width(), o.height()) / 2;
            const auto capture = [&](double radius, bool right, bool bottom) {
                const double side = std::min(radius, most);
                if (side <= 0)
                    return;
                const QPointF at(right ? o.right() - side : o.left(), bottom ? o.bottom() - side : o.top());
                if (auto beneath = BoxPainter::paintedBeneath(painter, QRectF(at, QSizeF(side, side))))
                    rare().behind.push_back(std::move(*beneath));
            };
            capture(r.topLeft, false, false);
            capture(r.topRight, true, false);
            capture(r.bottomLeft, false, true);
            capture(r.bottomRight, true, true);
        }
    }
    if (isFrosted()) {
        if (const auto rect = outlineRect())
            BoxPainter::paintFrost(painter, *rect, m_decoration.radius, 8);
    }
    if (const auto rect = decorationRect()) {
        if (covered) {
            // Square: the corners are cut over the child views, with an antialiased edge.
            BoxDecoration square = m_decoration;
            square.radius = {};
            BoxPainter::paintBackground(painter, *rect, square);
        } else {
            BoxPainter::paintBackground(painter, *rect, m_decoration);
        }
    }
    if (m_border && !covered) {
        if (const auto rect = placeOf(m_borderNode))
            BoxPainter::paintBorder(painter, *rect, *m_border, m_decoration.radius);
    }
    paintChildShadows(painter);
}

} // namespace vyn
