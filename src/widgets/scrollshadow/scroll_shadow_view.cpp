/*
 * Paints the fading strips at the edges of a scrolled area and builds the grid's empty overlay.
 * Each strip listens to the controller for moves and for changed extents, and works out from the
 * position whether content lies before or after the window. Changed flags ask for a repaint, and
 * `paintEvent` reads them to draw a gradient or nothing. The controller is held by reference and
 * must outlive the strip, whose destructor removes both listeners.
 */
#include "widgets/scrollshadow/scroll_shadow_view.h"

#include "layout/render_viewport.h"
#include "system/system.h"
#include "views/frame_scheduler.h"
#include "views/scroll_controller.h"
#include "widgets/scrollshadow/scroll_shadow_model.h"

#include <QLinearGradient>
#include <QPainter>

namespace vyn {

ScrollShadow::ScrollShadow(ScrollController& controller, QString position, Axis axis, QColor color,
                           QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_controller(controller)
    , m_position(std::move(position))
    , m_axis(axis)
    , m_color(std::move(color)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_moveListener = m_controller.addListener([this] { updateShadowsVisibility(); });
    // Content that grows or shrinks changes what lies beyond the edges too.
    m_metricsListener = m_controller.addMetricsListener([this] { updateShadowsVisibility(); });
    // The extents are known once the first frame is drawn.
    const std::weak_ptr<bool> alive = m_alive;
    FrameScheduler::instance().addPostFrameCallback([this, alive] {
        // The frame may come after this shadow was deleted, for instance when the scroller's
        // colour changed. The weak pointer has then expired with `m_alive`, and `this` is left
        // alone.
        if (!alive.expired())
            updateShadowsVisibility();
    });
}

ScrollShadow::~ScrollShadow() {
    *m_alive = false;
    m_controller.removeListener(m_moveListener);
    m_controller.removeListener(m_metricsListener);
}

bool ScrollShadow::drawsOnThisPlatform() {
    const System* system = System::existing();
    // Without a system object the shadows are drawn, as on any platform other than the web.
    if (!system || system->userplatform() != QLatin1String("web"))
        return true;
    const QString agent = system->useragent().value_or(QString());
    return agent != QLatin1String("android") && agent != QLatin1String("ios");
}

bool ScrollShadow::showing() const {
    // Any position word other than "top" is treated as the trailing edge.
    return m_position == QLatin1String("top") ? m_leading : m_trailing;
}

void ScrollShadow::updateShadowsVisibility() {
    bool leading = false;
    bool trailing = true;
    if (const auto position = m_controller.position()) {
        // For extents 0 to 500, offset 0 gives only the trailing flag, 500 only the leading one,
        // and 200 both. Content that fits has both extents at 0, so neither is set.
        if (position->atEdge()) {
            leading = position->pixels != position->minScrollExtent;
            trailing = position->pixels != position->maxScrollExtent;
        } else {
            leading = true;
            trailing = true;
        }
    } else {
        // No position exists yet: the trailing flag stays set, and a start offset above 0 already
        // means content before the window.
        leading = m_controller.initialScrollOffset() > 0;
    }
    // The controller reports each move, so unchanged flags return early and save a repaint.
    if (leading == m_leading && trailing == m_trailing)
        return;
    m_leading = leading;
    m_trailing = trailing;
    if (isMounted())
        update();
}

std::unique_ptr<RenderBox> ScrollShadow::build(const BoxConstraints&) {
    if (!drawsOnThisPlatform())
        return offstage();
    // The node is empty because the strip is drawn in `paintEvent`, over the whole widget.
    return emptyBox();
}

void ScrollShadow::paintEvent(QPaintEvent*) {
    if (!showing() || m_color.alpha() == 0)
        return;
    QPainter painter(this);
    const bool leadingEdge = m_position == QLatin1String("top");
    const QRectF area = rect();
    // The gradient runs from the outer edge inwards, so the colour is strongest at the border. A
    // trailing vertical strip goes from bottom to top, a trailing horizontal one from right to
    // left.
    QPointF from;
    QPointF to;
    if (m_axis == Axis::vertical) {
        from = leadingEdge ? area.topLeft() : area.bottomLeft();
        to = leadingEdge ? area.bottomLeft() : area.topLeft();
    } else {
        from = leadingEdge ? area.topLeft() : area.topRight();
        to = leadingEdge ? area.topRight() : area.topLeft();
    }
    QLinearGradient gradient(from, to);
    // The end colour differs in alpha alone, so the strip fades out without changing hue.
    QColor clear = m_color;
    clear.setAlpha(0);
    gradient.setColorAt(0, m_color);
    gradient.setColorAt(1, clear);
    painter.fillRect(area, gradient);
}

ScrollShadowView::ScrollShadowView(std::shared_ptr<ScrollShadowModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The model is not consulted, so each build gives the same layers.
std::unique_ptr<RenderBox> ScrollShadowView::build(const BoxConstraints&) {
    auto layers = std::make_unique<RenderLayers>(true);
    for (int i = 0; i < 4; ++i)
        layers->addLayer(emptyBox());
    return layers;
}

} // namespace vyn
