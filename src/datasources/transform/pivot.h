#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

/// Turns the rows into a cross table: one row per value of `row` (its first column named TIME), one
/// column per value of `column`, the sum of `field` in each cell, each row's AVG and TOTAL, then an
/// average row and a total row.
class Pivot final : public TransformModel {
public:
    Pivot(WidgetModel* parent, const QString& id);

    /// Builds and deserialises the transform; a failure is logged under "pivot.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    std::optional<QString> rowField() const;
    void setRowField(const std::optional<QString>& text);
    std::optional<QString> columnField() const;
    void setColumnField(const std::optional<QString>& text);
    std::optional<QString> valueField() const;
    void setValueField(const std::optional<QString>& text);

    /// When enabled, replaces the rows by the cross table; a failure is logged and leaves them.
    QCoro::Task<> apply(Data rows) override;

    /// The cross table of `rows`, or none when a field is found in no record (each such field logged).
    /// Throws when an attribute is missing or a record has a row value but no column value.
    std::optional<ValueList> pivot(const Data& rows) const;

private:
    std::shared_ptr<StringObservable> m_row;
    std::shared_ptr<StringObservable> m_column;
    std::shared_ptr<StringObservable> m_field;
};

} // namespace vyn
