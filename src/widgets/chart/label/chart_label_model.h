#pragma once

#include "widgets/widget/widget_model.h"

#include <optional>
#include <vector>

namespace vyn {

class ColorObservable;
class IntegerObservable;
class StringObservable;

/// One annotation record of a label, made from one row: each field is the label attribute of that name
/// for the row.
struct ChartDataLabel {
    quint32 color = 0; // transparent unless given
    std::optional<QString> anchor;
    std::optional<QString> position;
    std::optional<QString> direction;
    std::optional<QString> label;
    std::optional<quint32> labelcolor;
    std::optional<qint64> labelsize;
    std::optional<QString> startlabel;
    std::optional<QString> endlabel;
    std::optional<QString> x;
    std::optional<QString> x1;
    std::optional<QString> x2;
    std::optional<QString> y;
    std::optional<QString> y1;
    std::optional<QString> y2;
};

/// A LABEL of a chart: an annotation on an axis, a line at one position or a band between two, with
/// texts; fixed, or one per row of its data source.
class ChartLabelModel final : public WidgetModel {
public:
    explicit ChartLabelModel(WidgetModel* chart, const QString& id = {});
    ~ChartLabelModel() override;

    static std::shared_ptr<ChartLabelModel> fromXml(WidgetModel* chart, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The record that `row` makes (none: the attributes as they stand).
    ChartDataLabel chartLabel(const Value& row);

    std::vector<ChartDataLabel>& dataLabels() { return m_records; }
    const std::vector<ChartDataLabel>& dataLabels() const { return m_records; }

    /// Whether the attribute currently has a value.
    bool hasX() const;
    bool hasX1() const;
    bool hasX2() const;
    bool hasY() const;
    bool hasY1() const;
    bool hasY2() const;

private:
    std::vector<ChartDataLabel> m_records;
    std::shared_ptr<ColorObservable> m_color;
    std::shared_ptr<StringObservable> m_anchor;
    std::shared_ptr<StringObservable> m_position;
    std::shared_ptr<StringObservable> m_direction;
    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<ColorObservable> m_labelcolor;
    std::shared_ptr<IntegerObservable> m_labelsize;
    std::shared_ptr<StringObservable> m_startlabel;
    std::shared_ptr<StringObservable> m_endlabel;
    std::shared_ptr<StringObservable> m_x;
    std::shared_ptr<StringObservable> m_x1;
    std::shared_ptr<StringObservable> m_x2;
    std::shared_ptr<StringObservable> m_y;
    std::shared_ptr<StringObservable> m_y1;
    std::shared_ptr<StringObservable> m_y2;
};

} // namespace vyn
