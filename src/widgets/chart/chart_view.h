#pragma once

#include "widgets/chart/chart_plan.h"
#include "widgets/widget/widget_view.h"

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BusyModel;
class ChartModel;
class RenderLeaf;

/// Draws a chart model: at every build it makes the chart's plan afresh and paints it; when the plan
/// cannot be made it shows the placeholder icon "add_chart". A tap or drag selects the data nearest to
/// the pointer, highlights them and writes them into the chart's `selected` without rebuilding. The
/// chart's drawn children and its busy indicator lie over it.
class ChartView final : public WidgetView {
public:
    explicit ChartView(std::shared_ptr<ChartModel> model, QWidget* parent = nullptr);
    ~ChartView() override;

    /// The plan of the last build; none while the placeholder shows.
    const std::optional<ChartPlan>& plan() const { return m_plan; }
    /// Where the chart is drawn in this widget at the last frame.
    std::optional<QRectF> chartRect() const;
    /// The data selected, as drawn.
    const std::vector<SelectedDatum>& selection() const { return m_selection; }
    /// Selects the data nearest to `position` (in this widget), as a tap there does.
    void selectAt(const QPointF& position);
    /// Where the plot area lies in this widget (none with the placeholder or before a frame).
    std::optional<QRectF> plotRect() const;
    /// Where a datum is drawn in this widget.
    std::optional<QPointF> positionOf(const SelectedDatum& datum) const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    /// Writes `selected` while the view does not listen, so the write does not rebuild the chart.
    void onSelectionChanged(const std::vector<SelectedDatum>& selection);

    std::shared_ptr<ChartModel> m_chart;
    std::shared_ptr<BusyModel> m_busy;
    std::optional<ChartPlan> m_plan;
    std::vector<SelectedDatum> m_selection;
    RenderLeaf* m_node = nullptr;
};

/// Registers the chart's view with the view registry.
void registerChartViews();

} // namespace vyn
