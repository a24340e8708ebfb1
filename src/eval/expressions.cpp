/*
 * Builds the nodes of an expression tree and prints, compares and hashes them. Constructors take
 * over their children and record the node's depth, one more than that of the deepest child.
 * Printing runs from a node down through its children and adds parentheses where the text would
 * otherwise read as a different tree, which for binary operators rests on one precedence table.
 * Equality and hash of binary nodes descend the same way. Children must not be null once a node is
 * printed or compared.
 */
#include "eval/expressions.h"

#include "eval/evaluator.h"
#include "eval/parser.h"
#include "helper/s.h"

#include <QHash>

#include <algorithm>

namespace vyn {

namespace {

int childDepth(const ExprPtr& e) {
    return e ? e->depth() : 0;
}

// Mixing in shifted copies of the seed makes order count, so that `a-b` and `b-a` normally get
// different hashes.
size_t combine(size_t seed, size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

QString joined(const ExprList& items) {
    QString out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += QLatin1String(", ");
        out += items[i]->toString();
    }
    return out;
}

// The object of a member, index or call suffix. Besides compound nodes, a literal (which takes no
// suffix in the grammar) and a unary expression (whose operator would take the suffixed whole) need
// parentheses to parse back to the same tree.
QString suffixed(const ExprPtr& object) {
    // `-a` as the object of `.b` gives `(-a).b`; without the parentheses `-a.b` would mean the
    // negation of `a.b`.
    if (object->kind() == Expression::Kind::Literal || object->kind() == Expression::Kind::Unary)
        return QLatin1Char('(') + object->toString() + QLatin1Char(')');
    return object->toTokenString();
}

} // namespace

const char* Expression::kindName(Kind k) {
    switch (k) {
    case Kind::Literal:
        return "Literal";
    case Kind::Variable:
        return "Variable";
    case Kind::This:
        return "ThisExpression";
    case Kind::Member:
        return "MemberExpression";
    case Kind::Index:
        return "IndexExpression";
    case Kind::Call:
        return "CallExpression";
    case Kind::Unary:
        return "UnaryExpression";
    case Kind::Binary:
        return "BinaryExpression";
    case Kind::Conditional:
        return "ConditionalExpression";
    }
    return "?";
}

ExprPtr Expression::tryParse(const QString& text, QString* error) {
    return ExpressionParser::instance().parse(text, error);
}

Literal::Literal(Type type, int depth)
    : SimpleExpression(Kind::Literal, depth)
    , m_type(type) {}

Literal::Literal(Value value, QString raw)
    : SimpleExpression(Kind::Literal, 1)
    , m_value(std::move(value)) {
    // An empty `raw` asks for a printed form derived from the value. It is read from `m_value`,
    // because `value` has been moved from by now.
    if (raw.isEmpty()) {
        if (m_value.isText())
            raw = QLatin1Char('"') + m_value.toText() + QLatin1Char('"');
        else
            raw = S::toStr(m_value).value_or(QStringLiteral("null"));
    }
    m_raw = std::move(raw);
}

std::shared_ptr<const Literal> Literal::list(ExprList elements, QString raw) {
    // Depth starts at 0, so `[]` has depth 1. In `[1, [2]]` the 2 has depth 1, the inner list 2
    // and the outer list 3.
    int depth = 0;
    for (const auto& e : elements)
        depth = std::max(depth, childDepth(e));
    std::shared_ptr<Literal> lit(new Literal(Type::List, depth + 1));
    // The text must be built before the elements are moved into the literal below.
    if (raw.isEmpty())
        raw = QLatin1Char('[') + joined(elements) + QLatin1Char(']');
    lit->m_elements = std::move(elements);
    lit->m_raw = std::move(raw);
    return lit;
}

std::shared_ptr<const Literal> Literal::map(ExprEntries entries, QString raw) {
    int depth = 0;
    for (const auto& [k, v] : entries)
        depth = std::max({depth, childDepth(k), childDepth(v)});
    std::shared_ptr<Literal> lit(new Literal(Type::Map, depth + 1));
    if (raw.isEmpty()) {
        raw = QLatin1Char('{');
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i)
                raw += QLatin1String(", ");
            raw += entries[i].first->toString() + QLatin1String(": ") + entries[i].second->toString();
        }
        raw += QLatin1Char('}');
    }
    lit->m_entries = std::move(entries);
    lit->m_raw = std::move(raw);
    return lit;
}

bool Literal::equals(const Expression& other) const {
    if (this == &other)
        return true;
    if (other.kind() != Kind::Literal)
        return false;
    const auto& o = static_cast<const Literal&>(other);
    // List and map literals hold fresh collections: equal only to themselves.
    if (m_type != Type::Scalar || o.m_type != Type::Scalar)
        return false;
    return m_value == o.m_value;
}

size_t Literal::hash() const {
    // Collections have no equality by content, so their hash is left to the base class.
    if (m_type != Type::Scalar)
        return Expression::hash();
    switch (m_value.kind()) {
    case Value::Kind::None:
        return 0;
    case Value::Kind::Bool:
        return m_value.toBool() ? 1 : 2;
    // Integers and reals of one value are equal, so they hash alike.
    case Value::Kind::Int:
    case Value::Kind::Double:
        // Hashing as `double` gives 1 and 1.0 the same hash. Large integers that round to one
        // `double` share a hash as well, which is only a collision, since `equals` compares the
        // values themselves.
        return std::hash<double>()(m_value.toNumber());
    case Value::Kind::Text:
        return qHash(m_value.toText());
    default:
        return 3;
    }
}

// The placeholder index is worked out once from the name, so that `EvalContext::find` need not
// parse it when the index lies within its values. It reads `m_identifier`, the parameter having
// been moved from, so that member must be declared before `m_placeholder`.
Variable::Variable(Identifier identifier)
    : SimpleExpression(Kind::Variable, 1)
    , m_identifier(std::move(identifier))
    , m_placeholder(EvalContext::placeholderIndex(m_identifier.name)) {}

// The base class is initialised before the members, so the depth is read while `object` still
// holds the child. The other node constructors rely on the same order.
MemberExpression::MemberExpression(ExprPtr object, Identifier property)
    : SimpleExpression(Kind::Member, childDepth(object) + 1)
    , m_object(std::move(object))
    , m_property(std::move(property)) {}

QString MemberExpression::toString() const {
    return suffixed(m_object) + QLatin1Char('.') + m_property.name;
}

IndexExpression::IndexExpression(ExprPtr object, ExprPtr index)
    : SimpleExpression(Kind::Index, std::max(childDepth(object), childDepth(index)) + 1)
    , m_object(std::move(object))
    , m_index(std::move(index)) {}

QString IndexExpression::toString() const {
    return suffixed(m_object) + QLatin1Char('[') + m_index->toString() + QLatin1Char(']');
}

static int maxDepth(const ExprPtr& first, const ExprList& rest) {
    int d = childDepth(first);
    for (const auto& e : rest)
        d = std::max(d, childDepth(e));
    return d;
}

CallExpression::CallExpression(ExprPtr callee, ExprList arguments)
    : SimpleExpression(Kind::Call, maxDepth(callee, arguments) + 1)
    , m_callee(std::move(callee))
    , m_arguments(std::move(arguments)) {}

QString CallExpression::toString() const {
    return suffixed(m_callee) + QLatin1Char('(') + joined(m_arguments) + QLatin1Char(')');
}

UnaryExpression::UnaryExpression(QString op, ExprPtr argument)
    : SimpleExpression(Kind::Unary, childDepth(argument) + 1)
    , m_operator(std::move(op))
    , m_argument(std::move(argument)) {}

QString UnaryExpression::toString() const {
    return m_operator + m_argument->toTokenString();
}

// The precedence is looked up from `m_operator`, which must therefore be declared before
// `m_precedence`.
BinaryExpression::BinaryExpression(QString op, ExprPtr left, ExprPtr right)
    : CompoundExpression(Kind::Binary, std::max(childDepth(left), childDepth(right)) + 1)
    , m_operator(std::move(op))
    , m_precedence(precedenceForOperator(m_operator))
    , m_left(std::move(left))
    , m_right(std::move(right)) {}

int BinaryExpression::precedenceForOperator(QStringView op) {
    // A higher number binds tighter, and an operator outside the table gets 0, below all others.
    // `^` ranks under the arithmetic operators, so `1+2^3` is how (1+2)^3 prints.
    static const QHash<QString, int> table = {
        {QStringLiteral("??"), 1}, {QStringLiteral("||"), 2}, {QStringLiteral("&&"), 3},
        {QStringLiteral("|"), 4},  {QStringLiteral("^"), 5},  {QStringLiteral("&"), 6},
        {QStringLiteral("=="), 7}, {QStringLiteral("!="), 7}, {QStringLiteral("<="), 8},
        {QStringLiteral(">="), 8}, {QStringLiteral("<"), 8},  {QStringLiteral(">"), 8},
        {QStringLiteral("<<"), 9}, {QStringLiteral(">>"), 9}, {QStringLiteral("+"), 10},
        {QStringLiteral("-"), 10}, {QStringLiteral("*"), 11}, {QStringLiteral("/"), 11},
        {QStringLiteral("%"), 11},
    };
    return table.value(op.toString(), 0);
}

QString BinaryExpression::toString() const {
    // `(a+b)*c` keeps its parentheses because 10 is below 11. `a-(b-c)` keeps them because equal
    // precedence stands on the right, while `(a-b)-c` prints as `a-b-c`.
    auto operand = [this](const ExprPtr& e, bool right) {
        if (e->kind() == Kind::Conditional)
            return e->toTokenString();
        if (e->kind() == Kind::Binary) {
            const int p = static_cast<const BinaryExpression&>(*e).precedence();
            // Equal precedence folds to the left, so only a right operand needs the parentheses.
            if (p < m_precedence || (right && p == m_precedence))
                return e->toTokenString();
        }
        return e->toString();
    };
    return operand(m_left, false) + m_operator + operand(m_right, true);
}

bool BinaryExpression::equals(const Expression& other) const {
    if (this == &other)
        return true;
    if (other.kind() != Kind::Binary)
        return false;
    const auto& o = static_cast<const BinaryExpression&>(other);
    // Operand order matters, so `a+b` and `b+a` are not equal here.
    return m_operator == o.m_operator && m_left->equals(*o.m_left) && m_right->equals(*o.m_right);
}

size_t BinaryExpression::hash() const {
    // Takes in just the parts that `equals` compares, which is what lets equal nodes hash alike.
    return combine(combine(m_left->hash(), qHash(m_operator)), m_right->hash());
}

ConditionalExpression::ConditionalExpression(ExprPtr test, ExprPtr consequent, ExprPtr alternate)
    : CompoundExpression(Kind::Conditional,
                         std::max({childDepth(test), childDepth(consequent), childDepth(alternate)}) + 1)
    , m_test(std::move(test))
    , m_consequent(std::move(consequent))
    , m_alternate(std::move(alternate)) {}

QString ConditionalExpression::toString() const {
    // The test is a binary expression in the grammar: a conditional there needs its parentheses.
    const QString test = m_test->kind() == Kind::Conditional ? m_test->toTokenString() : m_test->toString();
    // The branches print without parentheses, so a conditional as the alternate reads `a ? b : c ?
    // d : e`.
    return test + QLatin1String(" ? ") + m_consequent->toString() + QLatin1String(" : ") +
           m_alternate->toString();
}

} // namespace vyn
