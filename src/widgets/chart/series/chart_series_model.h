#pragma once

#include "widgets/widget/widget_model.h"

#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class StringObservable;

/// One point of a series, made from one row: texts as the row gave them, parsed for the axes later.
struct ChartDataPoint {
    std::optional<QString> x;
    std::optional<QString> y;
    std::optional<quint32> color;
    std::optional<QString> label;
};

/// A SERIES of a chart: which data source feeds it and how one row becomes one point. It is never drawn
/// by itself; the chart listens to its data source in its place.
class ChartSeriesModel final : public WidgetModel {
public:
    static constexpr double kDefaultRadius = 3.5;

    explicit ChartSeriesModel(WidgetModel* chart, const QString& id = {});
    ~ChartSeriesModel() override;

    static std::shared_ptr<ChartSeriesModel> fromXml(WidgetModel* chart, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The point that `row` makes; x or y none when the row gives none.
    ChartDataPoint seriesPoint(const Value& row);

    std::vector<ChartDataPoint>& dataPoints() { return m_points; }
    const std::vector<ChartDataPoint>& dataPoints() const { return m_points; }

    /// The trimmed, lower-cased type word, or none.
    const std::optional<QString>& type() const { return m_type; }
    std::optional<QString> x() const;
    std::optional<QString> y() const;
    std::optional<quint32> color() const;
    std::optional<double> stroke() const;
    double radius() const;
    std::optional<double> size() const;
    std::optional<QString> label() const;
    bool labelled() const;
    std::optional<QString> labelType() const;
    std::optional<bool> tooltips() const;
    std::optional<bool> animated() const;
    std::optional<QString> name() const;
    std::optional<QString> group() const;
    std::optional<QString> stack() const;
    bool showarea() const;
    bool showline() const;
    bool showpoints() const;

    void setGroup(const std::optional<QString>& group);

private:
    std::vector<ChartDataPoint> m_points;
    std::optional<QString> m_type;
    std::shared_ptr<StringObservable> m_x;
    std::shared_ptr<StringObservable> m_y;
    std::shared_ptr<ColorObservable> m_color;
    std::shared_ptr<DoubleObservable> m_stroke;
    std::shared_ptr<DoubleObservable> m_radius;
    std::shared_ptr<DoubleObservable> m_size;
    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<BooleanObservable> m_labelled;
    std::shared_ptr<StringObservable> m_labelType;
    std::shared_ptr<BooleanObservable> m_tooltips;
    std::shared_ptr<BooleanObservable> m_animated;
    std::shared_ptr<StringObservable> m_name;
    std::shared_ptr<StringObservable> m_group;
    std::shared_ptr<StringObservable> m_stack;
    std::shared_ptr<BooleanObservable> m_showarea;
    std::shared_ptr<BooleanObservable> m_showline;
    std::shared_ptr<BooleanObservable> m_showpoints;
};

/// The series type words, and the other word lists of the chart.
namespace ChartWords {
/// area, line, bar, stack, plot, waterfall, label, pie.
const QStringList& seriesTypes();
/// category, numeric, datetime, date, time.
const QStringList& axisTypes();
} // namespace ChartWords

/// Takes `child` off the listeners of its data source when that source is one of its own scope's (the
/// chart listens in its place).
void withdrawFromOwnSource(WidgetModel& child);

} // namespace vyn
