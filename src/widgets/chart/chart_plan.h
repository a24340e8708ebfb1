#pragma once

#include "data/value.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace vyn {

class ChartAxisModel;
class ChartModel;
class ChartSeriesModel;

/// The kinds of chart drawn.
enum class ChartType { timeSeriesChart, barChart, ordinalComboChart, numericComboChart, pieChart };

/// A chart that cannot be drawn as its model asks: the view shows the placeholder.
class ChartPlanError : public std::runtime_error {
public:
    /// `reported`: the cause was logged already.
    explicit ChartPlanError(const std::string& what, bool reported = false)
        : std::runtime_error(what)
        , m_reported(reported) {}
    bool reported() const { return m_reported; }

private:
    bool m_reported = false;
};

/// The theme colours a plan takes its texts and lines from.
struct ChartColors {
    quint32 onBackground = 0xFF1C1B1F;
    quint32 onSurfaceVariant = 0xFF49454F;
};

/// A model point parsed for the axes: x is a text (category), a real (numeric) or a date.
struct PlottedPoint {
    Value x;
    std::optional<double> y;
    std::optional<quint32> color;
    std::optional<QString> label;
};

enum class RendererKind { none, bar, line, point };

/// How one series is drawn in the time-series and combo charts.
struct SeriesRenderer {
    RendererKind kind = RendererKind::none;
    QString id;
    bool includeLine = true;
    bool includePoints = true;
    bool includeArea = false;
    double radius = 3.5;
    double stroke = 2;
};

/// One series as it is drawn: its points and how each is coloured and labelled.
struct PlanSeries {
    QString id;
    QString displayName;
    QString type;
    std::vector<PlottedPoint> points;
    std::optional<quint32> seriesColor;
    std::optional<QString> stack;
    std::optional<QString> group;
    std::optional<QString> rendererKey;
    SeriesRenderer renderer;

    /// The point's colour, else the series', else the palette's by index (black from the 21st point on).
    quint32 colorAt(size_t index) const;
    /// The fill under a line: the colour at a tenth of its opacity; black at alpha 0x1F without one.
    quint32 areaColorAt(size_t index) const;
    /// The point's label, else a positive y as text, else empty text.
    QString labelAt(size_t index) const;
};

/// A tick of the date axis.
struct Tick {
    DateTime date;
    std::optional<QString> label;
};

/// How the tick labels of an axis are set.
struct TickLabels {
    /// None: the default size; 0 hides the labels.
    std::optional<double> fontSize;
    quint32 color = 0;
    /// Degrees.
    double rotation = 0;
    double offsetFromTick = 0;
    double offsetFromAxis = 0;
};

enum class AxisFamily { category, numeric, date };

/// One axis as it is drawn.
struct AxisPlan {
    AxisFamily family = AxisFamily::numeric;
    /// Asked for exactly this many ticks.
    std::optional<int> tickCount;
    /// From, to.
    std::optional<std::pair<double, double>> viewport;
    /// The range includes zero.
    bool zeroBound = true;
    bool wholeNumbers = true;
    double tickLength = 0;
    TickLabels labels;
    /// The fixed ticks of a date axis.
    std::vector<Tick> ticks;
};

enum class LegendPosition { start, end, top, bottom };

struct LegendPlan {
    LegendPosition position = LegendPosition::bottom;
    /// One entry per slice (pie) rather than one per series.
    bool ofData = false;
    std::optional<double> fontSize;
    quint32 textColor = 0;
};

enum class TitleSide { start, bottom };

struct AxisTitle {
    QString text;
    TitleSide side = TitleSide::bottom;
    quint32 color = 0;
};

enum class AnnotationAnchor { start, middle, end };
enum class AnnotationDirection { automatic, horizontal, vertical };
enum class AnnotationPosition { automatic, inside, outside, margin };

/// A line (start equals end) or band on one axis.
struct Annotation {
    Value start;
    Value end;
    /// On the x axis (domain); else on the y axis (measure).
    bool domain = true;
    quint32 fill = 0;
    QString startLabel;
    QString endLabel;
    QString middleLabel;
    AnnotationAnchor anchor = AnnotationAnchor::middle;
    AnnotationDirection direction = AnnotationDirection::automatic;
    AnnotationPosition position = AnnotationPosition::automatic;
    double fontSize = 12;
    quint32 labelColor = 0;
};

enum class BarGrouping { grouped, stacked, groupedStacked };

/// Everything a chart draws, as plain data: made afresh from the model at every build.
struct ChartPlan {
    std::optional<ChartType> type;
    std::vector<PlanSeries> series;
    BarGrouping grouping = BarGrouping::grouped;
    bool horizontalBars = false;
    AxisPlan x;
    AxisPlan y;
    std::optional<LegendPlan> legend;
    std::optional<AxisTitle> xTitle;
    std::optional<AxisTitle> yTitle;
    std::vector<Annotation> annotations;
    bool animate = false;
};

/// One datum of a selection: a series and a position in its plotted points.
struct SelectedDatum {
    QString seriesId;
    size_t index = 0;
};

/// Turns a chart model into its plan. Each step is a function of its own, tested with tables.
class ChartPlanner {
public:
    /// Most date ticks an interval may make; past it the axis gets one tick per date.
    static constexpr int kMaxDateTicks = 500;

    /// The kind of chart the series types and the x axis ask for; a bar chart makes the x axis
    /// category for good. None, with a warning, when no kind fits.
    static std::optional<ChartType> chartType(ChartModel& chart);
    /// The plan of the chart, or `ChartPlanError` when it cannot be drawn.
    static ChartPlan plan(ChartModel& chart, const ChartColors& colors = {});

    /// A value read for an axis type: the text (category), the number or 0 (numeric), the date or none.
    static Value parsePlotPoint(const QString& text, const QString& axisType);
    /// The series to draw, in the x axis family; writes the default bar grouping into the models.
    static std::vector<PlanSeries> seriesList(ChartModel& chart, std::optional<ChartType> type);
    /// The tick count an axis with an interval asks for over `values` (none without an interval or
    /// with no finite range). An interval that is no number, or 0 or below, steps by 2.
    static std::optional<int> tickCount(const ChartAxisModel& axis, const std::vector<double>& values);
    /// Ticks over ascending `dates`: stepped by the interval (an amount and a time unit) from the start of
    /// the first date's unit to the end of the last one's, else one tick per date.
    static std::vector<Tick> dateTimeTicks(const std::vector<DateTime>& dates,
                                           const std::optional<QString>& pattern, const QString& interval);
    static LegendPosition legendPosition(const QString& text);
    /// The annotations of the chart's labels; a record that does not fit its axis is skipped with a
    /// warning.
    static std::vector<Annotation> annotations(const ChartModel& chart, const ChartColors& colors = {});
    /// What `selected` becomes for a selection: none when empty, else one map per datum with its
    /// series id, x, y and label; no value at all (nothing changes) when a datum is not in the plan.
    static std::optional<Value> selectionValue(const ChartPlan& plan,
                                               const std::vector<SelectedDatum>& selection);
    /// The renderer of a series in the time-series and combo charts.
    static SeriesRenderer seriesRenderer(const ChartSeriesModel& series);
};

} // namespace vyn
