/*
 * Builds and paints a chart and turns pointer positions into a selection. build() makes the plan
 * and lays out a leaf that only reserves the chart's rectangle; painting, hit testing and the
 * position queries all start from that rectangle and the same plan. A new selection is kept for
 * highlighting and also written to the model, and a rebuild clears only the kept one.
 */
#include "widgets/chart/chart_view.h"

#include "helper/log.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"
#include "observable/icon.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/busy/busy_model.h"
#include "widgets/chart/chart_model.h"
#include "widgets/chart/chart_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace vyn {

namespace {

// The size a chart takes where its parent leaves it unbounded.
constexpr double kDefaultWidth = 400;
constexpr double kDefaultHeight = 300;

ChartColors themeColors() {
    ChartColors colors;
    colors.onBackground = ViewTheme::color(QStringLiteral("onbackground")).rgba();
    // The default colour only decides whether the variant is used; the colour itself comes from
    // color(), with "onsurface" as the fallback.
    const auto variant = ViewTheme::defaultColor(QStringLiteral("onsurfacevariant"));
    colors.onSurfaceVariant = variant ? ViewTheme::color(QStringLiteral("onsurfacevariant")).rgba()
                                      : ViewTheme::color(QStringLiteral("onsurface")).rgba();
    return colors;
}

// An infinite maximum gives the fallback: a width limit of 250 stays 250, an unbounded one becomes
// 400.
double bounded(double max, double fallback) {
    return std::isfinite(max) ? max : fallback;
}

} // namespace

ChartView::ChartView(std::shared_ptr<ChartModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_chart(std::move(model)) {}

ChartView::~ChartView() = default;

std::unique_ptr<RenderBox> ChartView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    // The leaf belongs to the render tree, so the pointer from the last build is dropped first;
    // otherwise the early return for a hidden chart would keep it.
    m_node = nullptr;
    if (!m_chart->visible())
        return offstage();
    // Made at the first visible build and kept over later ones.
    if (!m_busy) {
        m_busy = std::make_shared<BusyModel>(m_chart.get(), BusyModel::overlayOf(*m_chart));
    }

    try {
        m_plan = ChartPlanner::plan(*m_chart, themeColors());
    } catch (const ChartPlanError& e) {
        // This handler must stand before the general one, which would also catch a ChartPlanError
        // and log a cause that was logged already. Either way the build goes on without a plan, so
        // the children are still laid out and paintEvent() draws the placeholder.
        m_plan.reset();
        if (!e.reported())
            Log::exception(QString::fromUtf8(e.what()), QStringLiteral("chart_view builder() "));
    } catch (const std::exception& e) {
        m_plan.reset();
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("chart_view builder() "));
    }
    // A rebuild shows the data afresh; the selection written back stays in `selected`.
    m_selection.clear();

    auto stack = std::make_unique<StackRenderer>(*m_chart, Alignment::center());
    // The chart fills what its own size or its parent gives it.
    const double width =
        m_chart->getWidth(constraints.maxWidth).value_or(bounded(constraints.maxWidth, kDefaultWidth));
    const double height =
        m_chart->getHeight(constraints.maxHeight).value_or(bounded(constraints.maxHeight, kDefaultHeight));
    auto leaf = std::make_unique<RenderLeaf>(Size{width, height});
    // The address is taken before the leaf is moved into the stack, which owns it from then on.
    m_node = leaf.get();
    stack->addChild(std::move(leaf), LayoutBoxChildData());
    for (WidgetView* view : childViews(*m_chart))
        stack->addChild(view->mount(), view->layoutChildData());
    if (WidgetView* busy = childView(m_busy))
        stack->addChild(
            std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, busy->mount()),
            LayoutBoxChildData());
    std::unique_ptr<RenderBox> content =
        addMargins(std::move(stack), m_chart->marginTop(), m_chart->marginRight(), m_chart->marginBottom(),
                   m_chart->marginLeft());
    return applyConstraints(std::move(content), m_chart->constraints());
}

std::optional<QRectF> ChartView::chartRect() const {
    return rectOf(m_node);
}

std::optional<QRectF> ChartView::plotRect() const {
    const auto rect = chartRect();
    if (!rect || !m_plan)
        return std::nullopt;
    // This painter only works out geometry. It gets the same plan, rectangle and font as the one
    // in paintEvent(), so the result matches what is drawn.
    return ChartPainter(*m_plan, *rect, font()).plotRect();
}

std::optional<QPointF> ChartView::positionOf(const SelectedDatum& datum) const {
    const auto rect = chartRect();
    if (!rect || !m_plan)
        return std::nullopt;
    return ChartPainter(*m_plan, *rect, font()).positionOf(datum);
}

void ChartView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const auto rect = chartRect();
    if (!rect)
        return;
    QPainter painter(this);
    if (!m_plan) {
        // The callback may run after this view is gone, so it holds a QPointer and repaints only
        // if the view still exists.
        if (IconTable::state() != IconTable::State::Loaded) {
            // The glyph shows once the icon names are known.
            IconTable::whenLoaded([view = QPointer<ChartView>(this)] {
                if (view)
                    view->update();
            });
            return;
        }
        const auto icon = Icon::of(IconTable::lookup(QStringLiteral("add_chart")));
        if (!icon)
            return;
        QFont glyph(Icon::fontFamily());
        glyph.setPixelSize(24);
        painter.setFont(glyph);
        painter.setPen(ViewTheme::color(QStringLiteral("onbackground")));
        // The code point is converted from UCS-4 because one above 0xFFFF does not fit a single
        // QChar.
        const char32_t codePoint = icon->codePoint();
        painter.drawText(*rect, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
        return;
    }
    ChartPainter(*m_plan, *rect, font()).paint(painter, m_selection);
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    selectAt(event->position());
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    // With mouse tracking on, moves also arrive with no button held; those do not select.
    if (event->buttons() != Qt::NoButton)
        selectAt(event->position());
    event->accept();
}

void ChartView::selectAt(const QPointF& position) {
    const auto rect = chartRect();
    if (!rect || !m_plan)
        return;
    std::vector<SelectedDatum> found = ChartPainter(*m_plan, *rect, font()).nearest(position);
    const auto same = [](const SelectedDatum& a, const SelectedDatum& b) {
        return a.seriesId == b.seriesId && a.index == b.index;
    };
    // Sizes are compared first because std::equal reads as many elements from m_selection as
    // `found` has. An unchanged result ends here, so a drag that stays nearest to the same data
    // neither writes to the model nor repaints.
    if (found.size() == m_selection.size() &&
        std::equal(found.begin(), found.end(), m_selection.begin(), same))
        return;
    m_selection = std::move(found);
    onSelectionChanged(m_selection);
    update();
}

void ChartView::onSelectionChanged(const std::vector<SelectedDatum>& selection) {
    // Needs a plan, which selectAt() has checked. An outer none leaves `selected` as it is, while
    // a none value inside it clears `selected`. The return comes before the listener is removed,
    // so the view stays registered.
    const std::optional<Value> value = ChartPlanner::selectionValue(*m_plan, selection);
    if (!value)
        return;
    // With the view off the listener list, the write does not bring about a rebuild, which would
    // clear the selection just made; the repaint comes from update() in selectAt().
    m_chart->removeListener(this);
    m_chart->setSelected(*value);
    m_chart->registerListener(this);
}

void registerChartViews() {
    ViewFactory::registerView<ChartModel, ChartView>();
}

} // namespace vyn
