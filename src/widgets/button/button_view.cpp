/*
 * Turns a button model into a render tree, paints the button's shape beneath its face and passes
 * presses on to the model. A build works out the kind, the colours and whether the button can be
 * pressed, and keeps a pointer to the shape's node. Painting and input handling rely on those
 * stored results, so they follow the last build and not a later change of the model's colours. The
 * mouse and hover handlers set flags and ask for a repaint, and the flags choose the tint.
 */
#include "widgets/button/button_view.h"

#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/button/button_model.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace vyn {

namespace {

constexpr double kMinWidth = 64;
constexpr double kHeight = 40;
constexpr double kElevation = 3;

/// Lays its child out while the views below see `foreground` as the colour of text and icons.
class RenderForeground final : public RenderProxyBox {
public:
    RenderForeground(std::optional<QColor> foreground, std::unique_ptr<RenderBox> child)
        : RenderProxyBox(std::move(child))
        , m_foreground(foreground) {}

protected:
    void performLayout() override {
        if (!m_foreground) {
            RenderProxyBox::performLayout();
            return;
        }
        const QColor color = *m_foreground;
        // The override lasts as long as `scope`, so it has to stand in the same block as the
        // layout call below. The colour is captured by value, and roles other than these three get
        // no answer from it.
        ViewTheme::Override scope([color](const QString& role) -> std::optional<QColor> {
            if (role == QLatin1String("onbackground") || role == QLatin1String("onsurface") ||
                role == QLatin1String("inversesurface"))
                return color;
            return std::nullopt;
        });
        RenderProxyBox::performLayout();
    }

private:
    std::optional<QColor> m_foreground;
};

std::optional<QColor> buttonColorOf(const Value& value) {
    // fromRgba() keeps the alpha channel, which the QColor constructor taking a QRgb would drop;
    // surfaceOf() and the painting both test alpha.
    if (const auto argb = Color::of(value))
        return QColor::fromRgba(*argb);
    return std::nullopt;
}

/// The colour of the nearest box around `button` that paints one, or none.
std::optional<QColor> surfaceOf(const ButtonModel& button) {
    // The walk starts at the parent and goes outwards. Boxes with no colour or a fully transparent
    // one are passed over: a button in a transparent box inside a blue box stands on blue.
    for (const WidgetModel* model = button.parent(); model; model = model->parent())
        if (const auto* box = dynamic_cast<const BoxModel*>(model))
            if (const std::optional<QColor> color = buttonColorOf(box->color()); color && color->alpha() > 0)
                return color;
    return std::nullopt;
}

} // namespace

// The base class is initialised before the members, so it receives its copy of `model` before the
// pointer is moved into m_button.
ButtonView::ButtonView(std::shared_ptr<ButtonModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_button(std::move(model)) {
    // The button takes focus by the Tab key and not by a click, so clicking it leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

ButtonView::~ButtonView() = default;

// The comparison is case-sensitive, so "Elevated" gives a text button, as does a missing type: an
// empty optional equals no string.
ButtonView::Kind ButtonView::kindOf(const std::optional<QString>& buttontype) {
    if (buttontype == QLatin1String("outlined"))
        return Kind::outlined;
    if (buttontype == QLatin1String("elevated"))
        return Kind::elevated;
    return Kind::text;
}

WidgetView* ButtonView::faceView() const {
    const auto& content = m_button->getContentModel();
    return childViewOf(content.get());
}

std::optional<QRectF> ButtonView::shapeRect() const {
    return rectOf(m_shape);
}

// At full opacity the effect is removed instead of being set to 1, which spares Qt from drawing
// the widget through an effect. Below that, an existing opacity effect is reused; otherwise a new
// one is installed, and the widget takes ownership of it.
void ButtonView::setOpacity(QWidget* widget, double opacity) {
    if (!widget)
        return;
    if (opacity >= 1) {
        if (dynamic_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

std::unique_ptr<RenderBox> ButtonView::build(const BoxConstraints& constraints) {
    // The old pointer leads into the previous build's tree. Clearing it first means that a hidden
    // button, which returns early, keeps no stale node.
    m_shape = nullptr;
    if (!m_button->visible())
        return offstage();
    onLayout(constraints);
    m_kind = kindOf(m_button->buttontype());
    const bool enabled = m_button->enabled();
    // An enabled button without an `onclick` is not pressable, yet it keeps its enabled colours:
    // the choices below look at `enabled`, and only the fade and the input handling look at
    // m_pressable.
    m_pressable = enabled && m_button->hasOnclick();

    const std::optional<QColor> own = buttonColorOf(m_button->color());
    const QColor primary = ViewTheme::color(QStringLiteral("primary"));
    // On a box painted in the primary colour (a header, as a rule) the primary colour would not show:
    // what stands on it takes the on-primary colour.
    const std::optional<QColor> surface = surfaceOf(*m_button);
    // rgb() leaves alpha out, so a half-transparent box in the primary colour counts as primary
    // too.
    m_accent =
        surface && surface->rgb() == primary.rgb() ? ViewTheme::color(QStringLiteral("onprimary")) : primary;
    std::optional<QColor> foreground;
    // All three start transparent, so each kind sets only what it paints; paintEvent() skips a
    // background or outline whose alpha is 0.
    m_background = Qt::transparent;
    m_outline = Qt::transparent;
    m_shadow = Qt::transparent;
    switch (m_kind) {
    case Kind::elevated: {
        // Here the button's own colour fills the shape and the text stays on-primary; for the
        // other two kinds the own colour goes to the text.
        m_background = own.value_or(primary);
        foreground = ViewTheme::color(QStringLiteral("onprimary"));
        if (!enabled) {
            // The disabled colour of a raised button is its background's.
            QColor disabled = ViewTheme::color(QStringLiteral("onsurface"));
            disabled.setAlphaF(0.12f);
            m_background = disabled;
        }
        m_shadow = ViewTheme::color(QStringLiteral("shadow"));
        break;
    }
    case Kind::outlined:
        m_outline = enabled ? own.value_or(m_accent) : ViewTheme::color(QStringLiteral("surfacevariant"));
        foreground = enabled ? own.value_or(m_accent) : ViewTheme::color(QStringLiteral("surfacevariant"));
        break;
    case Kind::text:
        foreground = enabled ? own.value_or(m_accent) : ViewTheme::color(QStringLiteral("surfacevariant"));
        break;
    }
    m_foreground = foreground;

    const auto& content = m_button->getContentModel();
    // The empty value takes back the 0.8 that an earlier build may have set while the button was
    // disabled.
    content->setOpacity(enabled ? Value() : Value(0.8));
    std::unique_ptr<RenderBox> face = childNode(content);
    if (!face)
        face = emptyBox();
    const double horizontal = m_kind == Kind::text ? 12 : 16;
    face = std::make_unique<RenderForeground>(
        foreground,
        std::make_unique<RenderPadding>(EdgeInsets{horizontal, 0, horizontal, 0}, std::move(face)));
    face = std::make_unique<RenderAlign>(Alignment::center(), 1.0, 1.0, std::move(face));
    BoxConstraints minimum;
    minimum.minWidth = m_button->minWidth().value_or(kMinWidth);
    minimum.maxWidth = std::numeric_limits<double>::infinity();
    // The model's minimum height is added to the 40, while its minimum width replaces the 64. A
    // minimum height of 10 gives 50, and a minimum width of 10 gives 10.
    minimum.minHeight = m_button->minHeight().value_or(0) + kHeight;
    minimum.maxHeight = std::numeric_limits<double>::infinity();
    auto shape = std::make_unique<RenderConstrainedBox>(minimum, std::move(face));
    // Taken before ownership moves into the tree. The constraints and margins are wrapped around
    // this node afterwards, so the margins are neither painted nor pressable.
    m_shape = shape.get();
    setOpacity(this, m_pressable ? 1.0 : 0.9);
    std::unique_ptr<RenderBox> node = applyConstraints(std::move(shape), m_button->constraints());
    return addMargins(std::move(node), m_button->marginTop(), m_button->marginRight(),
                      m_button->marginBottom(), m_button->marginLeft());
}

void ButtonView::paintEvent(QPaintEvent* event) {
    const std::optional<QRectF> found = shapeRect();
    if (found) {
        // The painter lives in this block so that it has ended before the base class paints: Qt
        // allows one active painter on a widget at a time. Within the block the order is shadow,
        // background, tint, outline, each over the one before.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = *found;
        const BorderRadius radius = m_button->borderRadius();
        if (m_kind == Kind::elevated && m_button->enabled()) {
            BoxShadow shadow;
            shadow.color = m_shadow.isValid() ? m_shadow : QColor(Qt::black);
            shadow.color.setAlphaF(0.3f);
            // With an elevation of 3 the shadow lies 1.5 below the shape and has a blur radius of
            // 6.
            shadow.offset = QPointF(0, kElevation / 2);
            shadow.blurRadius = kElevation * 2;
            BoxPainter::paintShadow(painter, rect, radius, shadow);
        }
        BoxDecoration decoration;
        decoration.radius = radius;
        if (m_background.alpha() > 0)
            decoration.color = m_background;
        if (decoration.paintsBackground())
            BoxPainter::paintBackground(painter, rect, decoration);
        // Hovered, focused and pressed buttons are tinted with their foreground.
        if (m_pressable && (m_hovered || m_pressed || showsFocus())) {
            QColor tint = m_kind == Kind::elevated ? ViewTheme::color(QStringLiteral("onprimary")) : m_accent;
            // Pressed or focused wins over hovered: a button that is both hovered and pressed gets
            // 0.12, not the sum.
            tint.setAlphaF(m_pressed || showsFocus() ? 0.12f : 0.08f);
            painter.fillPath(BoxPainter::roundedPath(rect, radius), tint);
        }
        if (m_outline.alpha() > 0) {
            BoxBorder border;
            border.widths = EdgeInsets{2, 2, 2, 2};
            border.color = m_outline;
            BoxPainter::paintBorder(painter, rect, border, radius);
        }
    }
    WidgetView::paintEvent(event);
}

void ButtonView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressable) {
        // An ignored mouse event goes on to the parent widget, so a button that takes no press
        // does not swallow the click.
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

// Completes a press begun on this button. The flag is cleared before the model runs, and
// m_pressable is asked again because a build in between may have changed it. With a shape 64 wide
// starting at x = 10, a release at x = 80 ends the press without calling the model.
void ButtonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    update();
    const std::optional<QRectF> shape = shapeRect();
    if (m_pressable && shape && shape->contains(event->position()))
        m_button->onPress();
    event->accept();
}

void ButtonView::keyPressEvent(QKeyEvent* event) {
    // The keyboard presses at once on key down and does not touch m_pressed, so there is no
    // release to wait for.
    if (m_pressable &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_button->onPress();
        event->accept();
        return;
    }
    WidgetView::keyPressEvent(event);
}

void ButtonView::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    WidgetView::enterEvent(event);
}

void ButtonView::leaveEvent(QEvent* event) {
    m_hovered = false;
    // Leaving also drops a press under way, so a release that arrives later is ignored and no
    // pressed tint stays behind.
    m_pressed = false;
    update();
    WidgetView::leaveEvent(event);
}

} // namespace vyn
