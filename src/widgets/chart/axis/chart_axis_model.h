#pragma once

#include "widgets/widget/widget_model.h"

#include <optional>

namespace vyn {

class BooleanObservable;
class IntegerObservable;
class StringObservable;

enum class ChartAxis { X, Y };

/// An XAXIS or YAXIS of a chart: its type (fixed at construction, except that a bar chart makes its x
/// axis category), title, tick spacing and labels, bounds and whether a numeric range includes zero.
class ChartAxisModel final : public WidgetModel {
public:
    /// The named values of the constructor, each optional.
    struct Options {
        std::optional<QString> title;
        std::optional<QString> interval;
        std::optional<QString> labelrotation;
        std::optional<QString> labelvisible;
        std::optional<QString> labelsize;
        std::optional<QString> format;
        std::optional<QString> type;
        std::optional<QString> min;
        std::optional<QString> max;
        std::optional<QString> truncate;
    };

    ChartAxisModel(WidgetModel* parent, const QString& id, ChartAxis axis, const Options& options = {});
    ~ChartAxisModel() override;

    static std::shared_ptr<ChartAxisModel> fromXml(WidgetModel* chart, const XmlElement& element,
                                                   ChartAxis axis);

    ChartAxis axis() const { return m_axis; }
    /// One of category, numeric, datetime, date, time.
    const QString& type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    /// datetime, date or time.
    bool isTime() const;

    std::optional<QString> title() const;
    std::optional<QString> interval() const;
    qint64 labelrotation() const;
    bool labelvisible() const;
    std::optional<qint64> labelsize() const;
    std::optional<QString> format() const;
    std::optional<QString> min() const;
    std::optional<QString> max() const;
    bool truncate() const;

private:
    void settleType(const std::optional<QString>& type);

    ChartAxis m_axis;
    QString m_type = QStringLiteral("category");
    std::shared_ptr<StringObservable> m_title;
    std::shared_ptr<StringObservable> m_interval;
    std::shared_ptr<IntegerObservable> m_labelrotation;
    std::shared_ptr<BooleanObservable> m_labelvisible;
    std::shared_ptr<IntegerObservable> m_labelsize;
    std::shared_ptr<StringObservable> m_format;
    std::shared_ptr<StringObservable> m_min;
    std::shared_ptr<StringObservable> m_max;
    std::shared_ptr<BooleanObservable> m_truncate;
};

} // namespace vyn
