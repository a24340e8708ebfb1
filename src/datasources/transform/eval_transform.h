#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

/// Writes the value of an expression into each row; bindings to `data` in the expression read the
/// row's fields.
class EvalTransform final : public TransformModel {
public:
    /// `expression` is written without the leading "=" of expressions in other attributes.
    EvalTransform(WidgetModel* parent, const QString& id, const std::optional<QString>& expression,
                  const std::optional<QString>& target);

    /// Builds and deserialises the transform; a failure is logged under "eval.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    const std::optional<QString>& expression() const { return m_expression; }
    const std::optional<QString>& target() const { return m_target; }

    QCoro::Task<> apply(Data rows) override;

private:
    std::optional<QString> m_expression;
    std::optional<QString> m_target;
};

} // namespace vyn
