/*
 * Shows the open pages as a row of names in a horizontally scrolling bar. On each visible build
 * the outer view takes the names from the navigation manager and hands them to the trail view,
 * which measures them once into a list of crumbs. Painting, hover and taps all use that list, so
 * what is drawn and what reacts stay in step. The scroll area and the trail are made on the first
 * visible build and reused afterwards, while the wheel moves the area through its scroll metrics.
 */
#include "widgets/breadcrumb/breadcrumb_view.h"
#include "views/render_view_host.h"

#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "navigation/navigation_manager.h"
#include "observable/color.h"
#include "views/pointer_hover.h"
#include "views/scroll_view.h"
#include "views/view_theme.h"
#include "widgets/breadcrumb/breadcrumb_model.h"
#include "widgets/text/font_service.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

QFont crumbFont(double size, bool underline = false) {
    QFont font(FontService::family(QStringLiteral("Roboto"), QStringLiteral("Roboto")));
    font.setPixelSize(int(size));
    font.setUnderline(underline);
    return font;
}

} // namespace

BreadcrumbTrailView::BreadcrumbTrailView(QWidget* parent)
    : WidgetView(nullptr, parent) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // underline nothing.
    setMouseTracking(true);
    GestureRecognizer::Handlers handlers;
    // The tap acts on the crumb found at the press, so `onDown` has to store it before `onTap`
    // runs.
    handlers.onDown = [this](const QPointF& global) { m_pressed = crumbAt(mapFromGlobal(global)); };
    handlers.onTap = [this] { onTap(m_pressed); };
    m_taps.setHandlers(std::move(handlers));
    m_taps.attach(this, [this](const QMouseEvent& event) {
        return event.button() == Qt::LeftButton && crumbAt(event.position()) >= 0;
    });
}

void BreadcrumbTrailView::setTrail(QStringList names, QColor color) {
    if (names == m_names && color == m_color)
        return;
    m_names = std::move(names);
    m_color = std::move(color);
    // The old index could point at another name, or past the end of a shorter trail.
    m_hovered = -1;
    // Measuring comes before the rebuild, because `build` reports the width computed here.
    layoutCrumbs();
    markNeedsBuild();
}

void BreadcrumbTrailView::layoutCrumbs() {
    const QFontMetricsF separator(crumbFont(kSeparatorSize));
    const QFontMetricsF name(crumbFont(kNameSize));
    m_crumbs.clear();
    double x = 0;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const bool first = i == 0;
        Crumb crumb;
        crumb.left = x;
        // The first crumb has a wider lead and no slash: its name starts at 16 + 0 + 8 = 24. If
        // that name is 40 wide, the second crumb starts at 64 and its slash at 72.
        crumb.separatorLeft = x + (first ? 16 : 8);
        crumb.nameLeft =
            crumb.separatorLeft + separator.horizontalAdvance(first ? QString() : QStringLiteral("/")) + 8;
        crumb.width = crumb.nameLeft + name.horizontalAdvance(m_names[i]) - x;
        x += crumb.width;
        m_crumbs.push_back(crumb);
    }
    m_width = std::ceil(x);
}

QRectF BreadcrumbTrailView::crumbRect(int index) const {
    if (index < 0 || index >= int(m_crumbs.size()))
        return {};
    return QRectF(m_crumbs[size_t(index)].left, 0, m_crumbs[size_t(index)].width, height());
}

int BreadcrumbTrailView::crumbAt(const QPointF& position) const {
    // Neighbours share an edge and `contains` includes edges, so a point exactly between two
    // crumbs goes to the left one.
    for (int i = 0; i < int(m_crumbs.size()); ++i)
        if (crumbRect(i).contains(position))
            return i;
    return -1;
}

void BreadcrumbTrailView::onTap(int index) {
    // The stored index is -1 when no crumb was hit, and the trail may have become shorter since
    // the press.
    if (index < 0 || index >= m_names.size())
        return;
    // The number of pages to leave: with four names, index 1 gives 4 - 1 - 1 = 2 steps back, and
    // the last name gives 0, which reloads.
    const qint64 back = qint64(m_names.size()) - index - 1;
    // The navigation runs on its own; the bar does not wait for it.
    if (back > 0)
        NavigationManager::instance().back(Value(back));
    else
        NavigationManager::instance().refresh();
}

std::unique_ptr<RenderBox> BreadcrumbTrailView::build(const BoxConstraints&) {
    return std::make_unique<RenderLeaf>(Size{m_width, 0});
}

void BreadcrumbTrailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    for (int i = 0; i < int(m_crumbs.size()); ++i) {
        const Crumb& crumb = m_crumbs[size_t(i)];
        if (i > 0) {
            painter.setFont(crumbFont(kSeparatorSize));
            painter.drawText(QRectF(crumb.separatorLeft, 0, crumb.nameLeft - crumb.separatorLeft, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("/"));
        }
        painter.setFont(crumbFont(kNameSize, i == m_hovered));
        // One pixel more than measured, so that rounding does not clip the end of the name.
        painter.drawText(QRectF(crumb.nameLeft, 0, crumb.left + crumb.width - crumb.nameLeft + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_names[i]);
    }
}

void BreadcrumbTrailView::mouseMoveEvent(QMouseEvent* event) {
    const int over = crumbAt(event->position());
    if (over >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Only the underline depends on the hovered index, so moves within one crumb cause no repaint.
    if (over != m_hovered) {
        m_hovered = over;
        update();
    }
    WidgetView::mouseMoveEvent(event);
}

void BreadcrumbTrailView::leaveEvent(QEvent* event) {
    if (m_hovered != -1) {
        m_hovered = -1;
        update();
    }
    WidgetView::leaveEvent(event);
}

BreadcrumbView::BreadcrumbView(std::shared_ptr<BreadcrumbModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    // After every move of the trail the name under the pointer is the underlined one.
    m_hoverListener = m_controller.addListener([this] { hoverUnderPointer(*this); });
}

BreadcrumbView::~BreadcrumbView() {
    // The listener captures this view, so it is removed first. Left to Qt, the area would be
    // deleted in the QWidget destructor, after the controller member is gone.
    m_controller.removeListener(m_hoverListener);
    // The area follows the controller: it goes first.
    delete m_scroll;
}

BreadcrumbModel* BreadcrumbView::breadcrumb() const {
    return dynamic_cast<BreadcrumbModel*>(model());
}

QString BreadcrumbView::crumbName(const PageConfiguration& configuration) {
    // The title wins over the address, and both are cut the same way: "Pages/Home.xml?id=1"
    // becomes "home". Text without a slash is kept from its start, since -1 + 1 is 0.
    QString text = configuration.title.value_or(configuration.url).toLower();
    text = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype xml = text.indexOf(QLatin1String(".xml"));
    return xml >= 0 ? text.left(xml) : text;
}

std::unique_ptr<RenderBox> BreadcrumbView::build(const BoxConstraints& constraints) {
    // Cleared before the early return, so that a hidden bar does not paint its background from a
    // node of an earlier build.
    m_barNode = nullptr;
    BreadcrumbModel* model = breadcrumb();
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    const double height = model->height().value_or(BreadcrumbModel::kDefaultHeight);

    QStringList names;
    for (const NavigationManager::PagePtr& page : NavigationManager::instance().pages())
        names << crumbName(page->configuration);
    QColor color = ViewTheme::color(QStringLiteral("onbackground"));
    if (const auto argb = Color::of(model->color()))
        color = QColor::fromRgba(*argb);

    // Reset on each build, so a colour removed from the model stops being painted.
    m_background.reset();
    if (const auto argb = Color::of(model->backgroundcolor())) {
        QColor fill = QColor::fromRgba(*argb);
        // The opacity multiplies the colour's own alpha: half of a half-transparent fill leaves
        // 0.25.
        fill.setAlphaF(float(fill.alphaF() * std::clamp(model->opacity().value_or(1.0), 0.0, 1.0)));
        m_background = fill;
    }

    // Keeping the area between builds keeps its scroll position. Its builder reads `m_trail` when
    // it runs, so the trail must be assigned before the area is laid out.
    if (!m_scroll) {
        ScrollView::Options options;
        options.axis = Axis::horizontal;
        options.controller = &m_controller;
        options.behavior = options.behavior.withScrollbars(false);
        m_scroll = new ScrollView(
            std::move(options),
            [this](ScrollView& area, const BoxConstraints&) { return area.nodeOf(*m_trail); }, this);
        m_trail = new BreadcrumbTrailView(m_scroll);
    }
    m_trail->setTrail(names, color);

    double screen = ConstraintModel::screenWidth();
    // The window's width stands in while the screen width is not known.
    if (screen <= 0 && window())
        screen = window()->width();
    // The bar is never wider than the screen: a model width of 500 on a screen of 400 gives 400.
    const double width = std::min(model->width().value_or(screen), screen);
    auto bar = std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({std::max(0.0, width), height}),
                                                      m_scroll->mount());
    m_barNode = bar.get();
    return bar;
}

void BreadcrumbView::wheelEvent(QWheelEvent* event) {
    // The area takes sideways turns itself; an ordinary turn it passed on moves the trail sideways too,
    // until the trail's end, after which the page scrolls.
    const QPoint pixel = event->pixelDelta();
    // Pixel deltas are used where the device gives them; otherwise an angle of 120, one notch of a
    // common wheel, counts as one wheel step.
    const double delta =
        pixel.y() != 0 ? pixel.y() : event->angleDelta().y() / 120.0 * ScrollView::kWheelStep;
    if (m_scroll && delta != 0) {
        const ScrollMetrics& metrics = m_scroll->metrics();
        // Turning up gives a positive delta and moves back towards the start: from 30, a delta of
        // 50 stops at a minimum of 0. The next such turn changes nothing and goes to the base
        // class.
        const double target =
            std::clamp(metrics.pixels - delta, metrics.minScrollExtent, metrics.maxScrollExtent);
        if (target != metrics.pixels) {
            event->accept();
            m_scroll->setPixels(target);
            return;
        }
    }
    WidgetView::wheelEvent(event);
}

void BreadcrumbView::paintEvent(QPaintEvent* event) {
    if (m_background) {
        // The fill covers the bar's own rectangle, which can be narrower than the widget. The
        // names are drawn by child widgets, which Qt paints above it.
        if (const auto rect = rectOf(m_barNode)) {
            QPainter painter(this);
            painter.fillRect(*rect, *m_background);
        }
    }
    WidgetView::paintEvent(event);
}

} // namespace vyn
