#pragma once

#include "datasources/transform/transform_model.h"

#include <QStringList>

namespace vyn {

/// Adds a computed field to every row: an aggregate of one field over groups of rows (sum, min, max,
/// avg, cnt/count), the number of rows holding the same value (total), or an expression per row
/// (eval). Rows keep their number and order. The attributes are plain texts fixed when it is built.
class Calc final : public TransformModel {
public:
    Calc(WidgetModel* parent, const QString& id, const std::optional<QString>& operation,
         const std::optional<QString>& source, const std::optional<QString>& target,
         const std::optional<QString>& precision, const std::optional<QString>& group);

    /// Builds and deserialises the transform; a failure is logged under "calc.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    QCoro::Task<> apply(Data rows) override;

    /// The row's group key: "*" without groups, "[a][b]" from the group fields that have a value, none
    /// when none of them has one.
    std::optional<QString> groupOf(const Value& row) const;

private:
    using Table = QHash<QString, double>;

    Table sums(const Data& rows) const;
    Table extremes(const Data& rows, bool minimum) const;
    Table counts(const Data& rows) const;
    void writeGroups(const Data& rows, const Table& table) const;
    void average(const Data& rows) const;
    void total(const Data& rows) const;
    void evaluate(const Data& rows) const;
    std::optional<qint64> precisionDigits() const;

    std::optional<QString> m_operation;
    std::optional<QString> m_sourceField;
    std::optional<QString> m_target;
    std::optional<QString> m_precision;
    std::optional<QStringList> m_groups;
};

} // namespace vyn
