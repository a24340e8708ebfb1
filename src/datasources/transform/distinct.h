#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

/// Keeps the first row of each value of one top-level field (rows without the field count as one
/// value), as shallow copies, in their order.
class Distinct final : public TransformModel {
public:
    Distinct(WidgetModel* parent, const QString& id);

    /// Builds and deserialises a distinct; a failure is logged under "distinct.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// Creates the observable with true when the element has no `enabled`.
    void setEnabled(const std::optional<QString>& text) override;
    std::optional<QString> field() const;
    void setField(const std::optional<QString>& text);

    QCoro::Task<> apply(Data rows) override;

    /// The identity under which a field value is told apart: texts exactly, numbers by value (1 and 1.0
    /// are one value, the text "1" another), booleans, nested values by their text form, no value.
    static QString identity(const Value& value);

private:
    std::shared_ptr<StringObservable> m_field;
};

} // namespace vyn
