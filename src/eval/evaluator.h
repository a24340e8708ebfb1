#pragma once

#include "eval/expressions.h"

#include <QHash>

#include <span>
#include <vector>

namespace vyn {

/// The names an evaluation can reach. `Eval` layers, in this order, the placeholder values of its
/// variables (___V1, ___V2, ...), the built-in functions and the extra functions, so that building a
/// context costs nothing; a context can also be a plain map.
class EvalContext final {
public:
    EvalContext() = default;
    /// A context of exactly the entries of `map`.
    explicit EvalContext(const ValueMap* map)
        : m_map(map) {}
    EvalContext(std::span<const Value> placeholders, const QHash<QString, Value>* builtins,
                const ValueMap* extra)
        : m_placeholders(placeholders)
        , m_builtins(builtins)
        , m_extra(extra) {}

    /// The entry named `name`, or null when the context has none.
    const Value* find(const QString& name) const;
    /// The entry a variable names, as `find` of its name.
    const Value* find(const Variable& variable) const {
        const int index = variable.placeholder();
        if (!m_map && index >= 0 && size_t(index) < m_placeholders.size())
            return &m_placeholders[size_t(index)];
        return find(variable.name());
    }

    /// The index (from 0) of a placeholder name ___V1, ___V2, ..., or -1 for any other name.
    static int placeholderIndex(QStringView name);
    /// The placeholder name of the variable at `index` (from 0).
    static QString placeholderName(int index);

private:
    const ValueMap* m_map = nullptr;
    std::span<const Value> m_placeholders;
    const QHash<QString, Value>* m_builtins = nullptr;
    const ValueMap* m_extra = nullptr;
};

/// Computes the value of a tree. Holds no state; raises `EvalError` on failure.
class ExpressionEvaluator final {
public:
    Value eval(const ExprPtr& expression, const EvalContext& context) const;

    /// A callee's object that names an element: a `Variable`, or a `MemberExpression` whose printed form
    /// holds "." and neither "(" nor "[".
    static bool isVariable(const Expression& expression);

private:
    Value evalLiteral(const Literal& e, const EvalContext& context) const;
    Value evalVariable(const Variable& e, const EvalContext& context) const;
    Value evalMemberExpression(const MemberExpression& e, const EvalContext& context) const;
    Value evalIndexExpression(const IndexExpression& e, const EvalContext& context) const;
    Value evalCallExpression(const CallExpression& e, const EvalContext& context) const;
    Value evalUnaryExpression(const UnaryExpression& e, const EvalContext& context) const;
    Value evalBinaryExpression(const BinaryExpression& e, const EvalContext& context) const;
    /// An operand's value: where it is held for a variable or a scalar, else evaluated into `scratch`.
    const Value& evalOperand(const ExprPtr& expression, const EvalContext& context, Value& scratch) const;
    Value evalConditionalExpression(const ConditionalExpression& e, const EvalContext& context) const;
};

} // namespace vyn
