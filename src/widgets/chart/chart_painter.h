#pragma once

#include "widgets/chart/chart_plan.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace vyn {

/// Lays a chart plan out in a rectangle and paints it: legend, axis titles, axes with their ticks and
/// labels, annotations, the series (bars, lines, points or slices) and the highlight of a selection.
/// It also answers which data lie nearest to a position, for selecting.
class ChartPainter {
public:
    ChartPainter(const ChartPlan& plan, const QRectF& area, const QFont& font = QFont());

    void paint(QPainter& painter, const std::vector<SelectedDatum>& selection = {}) const;

    /// Where the data are drawn.
    QRectF plotRect() const { return m_plot; }
    /// Where the legend is drawn (empty without one).
    QRectF legendRect() const { return m_legendRect; }
    /// The centre of a datum's mark (a bar's top, a point, a slice's middle), or none.
    std::optional<QPointF> positionOf(const SelectedDatum& datum) const;
    /// The data at the domain value nearest to `position`, one per series that has it (the slice under
    /// it for a pie); empty when nothing is near.
    std::vector<SelectedDatum> nearest(const QPointF& position) const;
    /// The tick values of the measure axis as drawn.
    const std::vector<double>& measureTicks() const { return m_measureTicks; }
    /// The category texts of the domain axis in order.
    const QStringList& categories() const { return m_categories; }
    /// The label of the domain axis's tick at `index` (of a category, a date tick or a number tick).
    QString domainLabel(size_t index) const;

    /// Ticks at round values over [low, high]: exactly `count` when given, else about five.
    static std::vector<double> numericTicks(double low, double high, std::optional<int> count,
                                            bool wholeNumbers);

private:
    struct Mark {
        SelectedDatum datum;
        QPointF centre;
        QRectF rect; // bars
        double domain = 0;
        double startAngle = 0; // pie, degrees
        double spanAngle = 0;
    };

    struct LegendEntry {
        QString text;
        quint32 color = 0;
    };

    void layout();
    void layoutPie();
    /// One entry per series, or per slice of a pie.
    std::vector<LegendEntry> legendEntries() const;
    static double legendEntryWidth(const QFontMetricsF& metrics, const QString& text);
    double domainPixel(const Value& x) const;
    double measurePixel(double y) const;
    QPointF toScreen(double domain, double measure) const;
    double domainLength() const;
    double measureLength() const;

    void paintLegend(QPainter& painter) const;
    void paintTitles(QPainter& painter) const;
    void paintAxes(QPainter& painter) const;
    /// The bands and lines, or (`texts`) their labels.
    void paintAnnotations(QPainter& painter, bool texts) const;
    void paintSeries(QPainter& painter) const;
    void paintPie(QPainter& painter) const;
    void paintHighlight(QPainter& painter, const std::vector<SelectedDatum>& selection) const;

    const ChartPlan& m_plan;
    QRectF m_area;
    QFont m_font;
    QRectF m_plot;
    QRectF m_legendRect;
    // The first entry of each row of a legend across the chart, and how many entries it shows.
    std::vector<size_t> m_legendRowStarts;
    size_t m_legendShown = 0;
    bool m_horizontal = false;
    // Domain scale.
    QStringList m_categories;
    QHash<QString, qsizetype> m_categoryIndex;
    double m_domainLow = 0;
    double m_domainHigh = 1;
    std::vector<double> m_domainTicks;
    // Measure scale.
    double m_measureLow = 0;
    double m_measureHigh = 1;
    std::vector<double> m_measureTicks;
    std::vector<Mark> m_marks;
    // Bars per category: how many columns, and which column each bar series takes.
    int m_columns = 1;
    std::vector<int> m_columnOf;
};

} // namespace vyn
