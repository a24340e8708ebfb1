#pragma once

#include "data/value.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace vyn {

class Expression;
using ExprPtr = std::shared_ptr<const Expression>;
using ExprList = std::vector<ExprPtr>;
using ExprEntries = std::vector<std::pair<ExprPtr, ExprPtr>>;

/// The name inside a `Variable` and a `MemberExpression`; not an expression itself.
struct Identifier {
    QString name;
    QString toString() const { return name; }
};

/// A node of a parsed expression. Trees are immutable and may be shared between evaluations.
class Expression {
public:
    enum class Kind { Literal, Variable, This, Member, Index, Call, Unary, Binary, Conditional };

    virtual ~Expression() = default;

    Kind kind() const { return m_kind; }
    /// Levels of nodes from this one down to its deepest leaf (a leaf is 1).
    int depth() const { return m_depth; }

    /// The printed form. Re-parsing it gives an equivalent tree.
    virtual QString toString() const = 0;
    /// The form used before the ".", "[" or "(" of a printed member, index or call expression.
    virtual QString toTokenString() const = 0;
    /// Whether this node is a `BinaryExpression` or a `ConditionalExpression`.
    virtual bool isCompound() const = 0;

    /// Literals are equal by value, binary expressions by their parts; any other node only to itself.
    virtual bool equals(const Expression& other) const { return this == &other; }
    virtual size_t hash() const { return std::hash<const void*>()(this); }

    /// The tree of the whole `text`, or null when it does not parse. `error`, when given, receives
    /// the reason (a numeric literal that is no number is reported as a format error).
    static ExprPtr tryParse(const QString& text, QString* error = nullptr);

    static const char* kindName(Kind k);

protected:
    Expression(Kind kind, int depth)
        : m_kind(kind)
        , m_depth(depth) {}

private:
    const Kind m_kind;
    const int m_depth;
};

class SimpleExpression : public Expression {
public:
    QString toTokenString() const override { return toString(); }
    bool isCompound() const override { return false; }

protected:
    using Expression::Expression;
};

class CompoundExpression : public Expression {
public:
    QString toTokenString() const override { return QLatin1Char('(') + toString() + QLatin1Char(')'); }
    bool isCompound() const override { return true; }

protected:
    using Expression::Expression;
};

class Literal final : public SimpleExpression {
public:
    enum class Type { Scalar, List, Map };

    /// A literal of no value, a boolean, an integer, a real or a text. An empty `raw` takes the value's
    /// text form (a text between double quotes).
    explicit Literal(Value value, QString raw = {});
    static std::shared_ptr<const Literal> list(ExprList elements, QString raw = {});
    static std::shared_ptr<const Literal> map(ExprEntries entries, QString raw = {});

    Type type() const { return m_type; }
    /// The scalar value (no value for list and map literals).
    const Value& value() const { return m_value; }
    const ExprList& elements() const { return m_elements; }
    const ExprEntries& entries() const { return m_entries; }
    const QString& raw() const { return m_raw; }

    QString toString() const override { return m_raw; }
    bool equals(const Expression& other) const override;
    size_t hash() const override;

private:
    Literal(Type type, int depth);

    Type m_type = Type::Scalar;
    Value m_value;
    ExprList m_elements;
    ExprEntries m_entries;
    QString m_raw;
};

class Variable final : public SimpleExpression {
public:
    explicit Variable(Identifier identifier);
    const Identifier& identifier() const { return m_identifier; }
    const QString& name() const { return m_identifier.name; }
    /// The index (from 0) of the placeholder ___V1, ___V2, ... this name is, or -1.
    int placeholder() const { return m_placeholder; }
    QString toString() const override { return m_identifier.name; }

private:
    Identifier m_identifier;
    int m_placeholder;
};

class ThisExpression final : public SimpleExpression {
public:
    ThisExpression()
        : SimpleExpression(Kind::This, 1) {}
    QString toString() const override { return QStringLiteral("this"); }
};

class MemberExpression final : public SimpleExpression {
public:
    MemberExpression(ExprPtr object, Identifier property);
    const ExprPtr& object() const { return m_object; }
    const Identifier& property() const { return m_property; }
    QString toString() const override;

private:
    ExprPtr m_object;
    Identifier m_property;
};

class IndexExpression final : public SimpleExpression {
public:
    IndexExpression(ExprPtr object, ExprPtr index);
    const ExprPtr& object() const { return m_object; }
    const ExprPtr& index() const { return m_index; }
    QString toString() const override;

private:
    ExprPtr m_object;
    ExprPtr m_index;
};

class CallExpression final : public SimpleExpression {
public:
    CallExpression(ExprPtr callee, ExprList arguments);
    const ExprPtr& callee() const { return m_callee; }
    const ExprList& arguments() const { return m_arguments; }
    QString toString() const override;

private:
    ExprPtr m_callee;
    ExprList m_arguments;
};

class UnaryExpression final : public SimpleExpression {
public:
    UnaryExpression(QString op, ExprPtr argument);
    const QString& op() const { return m_operator; }
    const ExprPtr& argument() const { return m_argument; }
    /// The operator followed by the argument; a compound argument keeps its parentheses so that
    /// the printed form parses back to the same tree.
    QString toString() const override;

private:
    QString m_operator;
    ExprPtr m_argument;
};

class BinaryExpression final : public CompoundExpression {
public:
    BinaryExpression(QString op, ExprPtr left, ExprPtr right);
    const QString& op() const { return m_operator; }
    const ExprPtr& left() const { return m_left; }
    const ExprPtr& right() const { return m_right; }
    int precedence() const { return m_precedence; }

    /// 1 binds loosest ("??"), 11 tightest ("*", "/", "%"); 0 for an unknown operator.
    static int precedenceForOperator(QStringView op);

    /// Operands without blanks; an operand is parenthesised where printing it bare would parse
    /// differently: a looser left operand, a right operand that is not tighter, a conditional.
    QString toString() const override;
    bool equals(const Expression& other) const override;
    size_t hash() const override;

private:
    QString m_operator;
    int m_precedence;
    ExprPtr m_left;
    ExprPtr m_right;
};

class ConditionalExpression final : public CompoundExpression {
public:
    ConditionalExpression(ExprPtr test, ExprPtr consequent, ExprPtr alternate);
    const ExprPtr& test() const { return m_test; }
    const ExprPtr& consequent() const { return m_consequent; }
    const ExprPtr& alternate() const { return m_alternate; }
    QString toString() const override;

private:
    ExprPtr m_test;
    ExprPtr m_consequent;
    ExprPtr m_alternate;
};

} // namespace vyn
