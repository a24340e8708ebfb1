#pragma once

#include "widgets/chart/axis/chart_axis_model.h"
#include "widgets/chart/label/chart_label_model.h"
#include "widgets/chart/series/chart_series_model.h"
#include "widgets/decorated/decorated_widget_model.h"

#include <vector>

namespace vyn {

class BooleanObservable;
class IntegerObservable;
class ListObservable;
class StringObservable;

/// The CHART element: plots the rows of data sources. Its SERIES children say which source feeds each
/// series and how a row becomes a point, its LABEL children are annotations on an axis, and XAXIS and
/// YAXIS set up the axes. The chart listens to the sources of its series and labels in their place and
/// turns every delivery into the points and records of the children bound to that source.
class ChartModel final : public DecoratedWidgetModel {
public:
    explicit ChartModel(WidgetModel* parent, const QString& id = {});
    ~ChartModel() override;

    static std::shared_ptr<ChartModel> fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// The work of a delivery, done at once: the points and records of the series and labels bound to
    /// `sourceId`, then the "list" notification.
    void takeRows(const QString& sourceId, const std::optional<Data>& rows);

    const std::vector<std::shared_ptr<ChartSeriesModel>>& series() const { return m_series; }
    const std::vector<std::shared_ptr<ChartLabelModel>>& labels() const { return m_labels; }
    ChartAxisModel& xaxis() const { return *m_xaxis; }
    ChartAxisModel& yaxis() const { return *m_yaxis; }

    /// The selected points (a list of maps), or none.
    Value selected() const;
    void setSelected(const Value& value);
    bool animated() const;
    bool horizontal() const;
    /// The legend position word; "bottom" when unset.
    QString showlegend() const;
    std::optional<qint64> legendsize() const;
    std::optional<QString> type() const;

private:
    void listenTo(const std::optional<QString>& sourceId);

    std::shared_ptr<ChartAxisModel> m_xaxis;
    std::shared_ptr<ChartAxisModel> m_yaxis;
    std::vector<std::shared_ptr<ChartSeriesModel>> m_series;
    std::vector<std::shared_ptr<ChartLabelModel>> m_labels;
    std::shared_ptr<ListObservable> m_selected;
    std::shared_ptr<BooleanObservable> m_animated;
    std::shared_ptr<BooleanObservable> m_horizontal;
    std::shared_ptr<StringObservable> m_showlegend;
    std::shared_ptr<IntegerObservable> m_legendsize;
    std::shared_ptr<StringObservable> m_type;
};

/// Registers CHART and its SERIES, LABEL, XAXIS and YAXIS children with the element factory.
void registerChartElements();

} // namespace vyn
