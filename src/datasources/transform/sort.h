#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

/// Sorts the rows in place by one field read as text, number or date. Table and grid columns sort by
/// the same rules. Each row's key is read once per sort, and keys are totally ordered, so the order is
/// always well defined.
class Sort final : public TransformModel {
public:
    enum class Kind { Text, Number, Date };

    /// `ascending` and `casesensitive` read as `S::toBool` does (none when neither true nor false);
    /// `field` is the value's text; `type` goes through `setType`. `parent` may be null.
    Sort(WidgetModel* parent, const Value& ascending, const Value& field, const Value& type,
         const QString& id = {}, const Value& casesensitive = {});

    /// Builds and deserialises a sort; a failure is logged under "sort.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    /// No value or empty text gives text; "date", "datetime", "time" give date; "numeric", "integer",
    /// "real" give number; anything else text (trimmed, any case).
    void setType(const Value& type);
    Kind type() const { return m_type; }
    const std::optional<QString>& field() const { return m_field; }
    /// Reads the field as one key of each row, not as a dotted path: a column made from a key that
    /// holds a dot, a colon or blanks sorts by that key's own values.
    void setFieldIsKey(bool isKey) { m_fieldIsKey = isKey; }
    std::optional<bool> ascending() const { return m_ascending; }
    std::optional<bool> casesensitive() const { return m_casesensitive; }

    /// When enabled, sorts the rows in place.
    QCoro::Task<> apply(Data rows) override;
    /// Sorts `rows` in place at once, enabled or not.
    void sortRows(Data& rows) const;

private:
    std::optional<QString> m_field;
    bool m_fieldIsKey = false;
    Kind m_type = Kind::Text;
    std::optional<bool> m_ascending;
    std::optional<bool> m_casesensitive;
};

} // namespace vyn
