#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

/// The identity under which a field value is told apart: texts exactly, numbers by value (1 and 1.0 are
/// one value, the text "1" another), booleans, no value, and nested values by their text form.
struct ValueIdentity {
    enum class Kind : char { None, Text, Bool, Integer, Real, Other };

    static ValueIdentity of(const Value& value);
    bool operator==(const ValueIdentity&) const = default;

    Kind kind = Kind::None;
    qint64 integer = 0;
    double real = 0;
    QString text;
};

size_t qHash(const ValueIdentity& identity, size_t seed = 0);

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

private:
    void distinctRows(Data& rows) const;

    std::shared_ptr<StringObservable> m_field;
};

} // namespace vyn
