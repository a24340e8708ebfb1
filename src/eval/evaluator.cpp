/*
 * Walks an expression tree recursively and computes its value: `eval` picks a handler by node
 * kind, and the handlers call `eval` again for their children. Names are resolved through
 * `EvalContext`, which reads either one map or its layers in order. Arithmetic operators take a
 * path of their own that works on numbers directly, while the other binary operators borrow plain
 * operands in place where they can. Failures travel as exceptions to the caller, except in the
 * test of a conditional, where they count as false.
 */
#include "eval/evaluator.h"

#include "eval/decimal.h"
#include "eval/eval_error.h"
#include "helper/log.h"
#include "helper/s.h"

#include <cmath>
#include <limits>
#include <optional>

namespace vyn {

namespace {

QString describe(const Value& v) {
    return QLatin1String(Value::kindName(v.kind()));
}

[[noreturn]] void badOperands(const QString& op, const Value& a, const Value& b) {
    failEvaluation(QStringLiteral("Operator %1 cannot take %2 and %3").arg(op, describe(a), describe(b)));
}

/// a ^ b in 64-bit integers that wrap around, by repeated squaring.
qint64 wrappingPower(qint64 base, qint64 exponent) {
    // Unsigned arithmetic makes overflow wrap where signed overflow would be undefined. For 3 ^ 5
    // the exponent bits are 101: the result takes 3, skips 9, then takes 81 and ends at 243. The
    // exponent must not be negative, since the cast would turn it into a huge count;
    // `evalBinaryExpression` checks this first.
    quint64 result = 1;
    quint64 b = quint64(base);
    quint64 e = quint64(exponent);
    while (e) {
        if (e & 1)
            result *= b;
        b *= b;
        e >>= 1;
    }
    return qint64(result);
}

/// Orders two numbers exactly (an integer beyond 2^53 against a real included); NaN is unordered.
std::partial_ordering compareNumbers(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt())
        return a.toInt() <=> b.toInt();
    const long double x =
        a.isInt() ? static_cast<long double>(a.toInt()) : static_cast<long double>(a.toDouble());
    const long double y =
        b.isInt() ? static_cast<long double>(b.toInt()) : static_cast<long double>(b.toDouble());
    return x <=> y;
}

} // namespace

const Value* EvalContext::find(const QString& name) const {
    if (m_map)
        return m_map->find(name);
    // A placeholder past the end of the span is not an error here: with three values, `___V4` has
    // index 3 and the search goes on to the built-ins and extras.
    if (!m_placeholders.empty()) {
        const int index = placeholderIndex(name);
        if (index >= 0 && size_t(index) < m_placeholders.size())
            return &m_placeholders[size_t(index)];
    }
    if (m_builtins) {
        const auto it = m_builtins->constFind(name);
        if (it != m_builtins->constEnd())
            return &it.value();
    }
    if (m_extra)
        return m_extra->find(name);
    return nullptr;
}

int EvalContext::placeholderIndex(QStringView name) {
    // The shortest name is the prefix and one digit. Refusing a leading zero gives each index one
    // spelling, so `___V01` is not a second name for `___V1`, and it also refuses `___V0`, which
    // names no index.
    if (name.size() < 5 || !name.startsWith(QLatin1String("___V")) || name[4] == QLatin1Char('0'))
        return -1;
    int n = 0;
    for (qsizetype i = 4; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // The bound is checked before the next digit is added: from 100,000,000 the step below
        // gives at most 1,000,000,009, which still fits an `int`, and one more digit is refused.
        if (c < '0' || c > '9' || n > 100'000'000)
            return -1;
        n = n * 10 + (c - '0');
    }
    // Names count from 1 and indexes from 0: `___V12` gives 11.
    return n - 1;
}

QString EvalContext::placeholderName(int index) {
    static const QList<QString> common = [] {
        QList<QString> names;
        for (int i = 0; i < 64; ++i)
            names.append(QStringLiteral("___V") + QString::number(i + 1));
        return names;
    }();
    if (index >= 0 && index < common.size())
        return common[index];
    return QStringLiteral("___V") + QString::number(index + 1);
}

bool ExpressionEvaluator::isVariable(const Expression& expression) {
    if (expression.kind() == Expression::Kind::Variable)
        return true;
    if (expression.kind() != Expression::Kind::Member)
        return false;
    // The printed form shows the whole chain at once: `a.b.c` passes, while `f().x` and `a[0].x`
    // are refused for the call or index inside.
    const QString printed = expression.toString();
    return printed.contains(QLatin1Char('.')) && !printed.contains(QLatin1Char('(')) &&
           !printed.contains(QLatin1Char('['));
}

Value ExpressionEvaluator::eval(const ExprPtr& expression, const EvalContext& context) const {
    if (!expression)
        failEvaluation(QStringLiteral("Must not be null"));
    const Expression& e = *expression;
    switch (e.kind()) {
    case Expression::Kind::Literal:
        return evalLiteral(static_cast<const Literal&>(e), context);
    case Expression::Kind::Variable:
        return evalVariable(static_cast<const Variable&>(e), context);
    case Expression::Kind::This: {
        const Value* self = context.find(QStringLiteral("this"));
        return self ? *self : Value();
    }
    case Expression::Kind::Member:
        return evalMemberExpression(static_cast<const MemberExpression&>(e), context);
    case Expression::Kind::Index:
        return evalIndexExpression(static_cast<const IndexExpression&>(e), context);
    case Expression::Kind::Call:
        return evalCallExpression(static_cast<const CallExpression&>(e), context);
    case Expression::Kind::Unary:
        return evalUnaryExpression(static_cast<const UnaryExpression&>(e), context);
    case Expression::Kind::Binary:
        return evalBinaryExpression(static_cast<const BinaryExpression&>(e), context);
    case Expression::Kind::Conditional:
        return evalConditionalExpression(static_cast<const ConditionalExpression&>(e), context);
    }
    failEvaluation(QStringLiteral("Unknown expression type '") +
                   QLatin1String(Expression::kindName(e.kind())) + QLatin1Char('\''));
}

Value ExpressionEvaluator::evalLiteral(const Literal& e, const EvalContext& context) const {
    switch (e.type()) {
    case Literal::Type::Scalar:
        return e.value();
    case Literal::Type::List: {
        ValueList items;
        items.reserve(e.elements().size());
        for (const auto& element : e.elements())
            items.push_back(eval(element, context));
        return Value::list(std::move(items));
    }
    case Literal::Type::Map: {
        Value result = Value::map();
        ValueMap& map = result.asMap();
        for (const auto& [key, value] : e.entries()) {
            const Value k = eval(key, context);
            const Value v = eval(value, context);
            // Keys are stored as text; a key that has no text form is stored under "null".
            map.insert(S::toStr(k).value_or(QStringLiteral("null")), v);
        }
        return result;
    }
    }
    return {};
}

Value ExpressionEvaluator::evalVariable(const Variable& e, const EvalContext& context) const {
    // An unknown name is no failure: it gives a default `Value`, which the operator or function
    // using it then has to accept or refuse.
    const Value* v = context.find(e);
    return v ? *v : Value();
}

Value ExpressionEvaluator::evalMemberExpression(const MemberExpression&, const EvalContext&) const {
    failEvaluation(QStringLiteral("Member expressions not supported"));
}

Value ExpressionEvaluator::evalIndexExpression(const IndexExpression& e, const EvalContext& context) const {
    const Value object = eval(e.object(), context);
    const Value index = eval(e.index(), context);
    if (object.isMap()) {
        const auto key = S::toStr(index);
        if (!key)
            return {};
        const Value* v = object.asMap().find(*key);
        return v ? *v : Value();
    }
    if (object.isList() || object.isText()) {
        if (!index.isInt())
            failEvaluation(QStringLiteral("Index must be an integer, not ") + describe(index));
        const qint64 i = index.toInt();
        const qint64 size = object.isList() ? qint64(object.asList().size()) : qint64(object.toText().size());
        // For three items the indexes 0 to 2 are accepted; -1 fails and does not count from the
        // end. An empty list or text accepts no index. For a text, size and index count UTF-16
        // units.
        if (i < 0 || i >= size)
            failEvaluation(QStringLiteral("Index %1 out of range 0..%2").arg(i).arg(size - 1));
        if (object.isList())
            return object.asList()[size_t(i)];
        return Value(QString(object.toText().at(i)));
    }
    failEvaluation(QStringLiteral("Cannot index ") + describe(object));
}

Value ExpressionEvaluator::evalCallExpression(const CallExpression& e, const EvalContext& context) const {
    const ExprPtr& callee = e.callee();
    auto evalArguments = [&] {
        ValueList args;
        args.reserve(e.arguments().size());
        for (const auto& argument : e.arguments())
            args.push_back(eval(argument, context));
        return args;
    };
    auto call = [](const Value& function, const ValueList& args) -> Value {
        if (!function.isFunction())
            failEvaluation(QStringLiteral("Not a function: ") + describe(function));
        const Function& f = *function.function();
        if (!f.accepts(int(args.size())))
            failEvaluation(
                QStringLiteral("Function %1 does not take %2 arguments").arg(f.name).arg(args.size()));
        return f.call(args);
    };

    if (callee->kind() == Expression::Kind::Member) {
        const auto& member = static_cast<const MemberExpression&>(*callee);
        if (!isVariable(*member.object()))
            failEvaluation(QStringLiteral("Member expressions not supported"));
        // A method call on an element: handed to the context's "execute" as texts and argument values.
        auto resolve = [&](const QString& name) {
            // A placeholder that holds a text is replaced by it: with `___V1` holding "cart", the
            // object `___V1` becomes `cart`. One that is unknown or holds another kind keeps its
            // own name.
            if (name.startsWith(QLatin1String("___V"))) {
                const Value* v = context.find(name);
                if (v && v->isText())
                    return v->toText();
            }
            return name;
        };
        const QString object = resolve(member.object()->toString());
        const QString method = resolve(member.property().name);
        const Value* execute = context.find(QStringLiteral("execute"));
        // Checked before the arguments are evaluated, so none of them runs when there is no
        // `execute` to receive them.
        if (!execute || !execute->isFunction())
            failEvaluation(QStringLiteral("No function execute for ") + object + QLatin1Char('.') + method);
        ValueList args = evalArguments();
        // `execute` gets three arguments however many the method has: `cart.add(1, 2)` becomes
        // execute("cart", "add", [1, 2]).
        return call(*execute, ValueList{Value(object), Value(method), Value::list(std::move(args))});
    }

    // The callee is evaluated before the arguments, but `call` looks at it after them, so a callee
    // that is no function is reported once the arguments have run.
    const Value function = eval(callee, context);
    const ValueList args = evalArguments();
    return call(function, args);
}

Value ExpressionEvaluator::evalUnaryExpression(const UnaryExpression& e, const EvalContext& context) const {
    const Value v = eval(e.argument(), context);
    const char16_t op = e.op().at(0).unicode();
    switch (op) {
    case '+':
        return v;
    case '-':
        // Subtracting as unsigned keeps the smallest 64-bit integer defined: it has no positive
        // counterpart and comes out as itself.
        if (v.isInt())
            return Value(qint64(0 - quint64(v.toInt())));
        if (v.isDouble())
            return Value(-v.toDouble());
        break;
    case '!':
        if (v.isBool())
            return Value(!v.toBool());
        break;
    case '~':
        if (v.isInt())
            return Value(~v.toInt());
        break;
    }
    failEvaluation(QStringLiteral("Operator %1 cannot take %2").arg(e.op(), describe(v)));
}

namespace {

/// A variable or a scalar: evaluating it runs nothing.
bool isPlain(const ExprPtr& expression) {
    if (!expression)
        return false;
    if (expression->kind() == Expression::Kind::Variable)
        return true;
    return expression->kind() == Expression::Kind::Literal &&
           static_cast<const Literal&>(*expression).type() == Literal::Type::Scalar;
}

/// The operator of an arithmetic expression ('+', '-', '*', '/' or '%'), or 0 for any other.
char arithmeticOperator(const BinaryExpression& e) {
    const QString& op = e.op();
    if (op.size() != 1)
        return 0;
    const char16_t c = op[0].unicode();
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '%' ? char(c) : 0;
}

double arithmeticValue(const BinaryExpression& e, char op, const EvalContext& context,
                       const ExpressionEvaluator& evaluator);

const Value kNoValue;

/// An operand of an arithmetic expression as a number; false, with its value in `value`, when that
/// is no number. A variable's or a literal's value is read where it is held; any other operand is
/// evaluated into `scratch`.
bool arithmeticOperand(const ExprPtr& e, const EvalContext& context, const ExpressionEvaluator& evaluator,
                       DecimalArithmetic::Number& out, const Value*& value, std::optional<Value>& scratch) {
    const Value* v = nullptr;
    // A null expression takes the kind `This` only to reach the default branch, so that `eval`
    // below raises the failure for it.
    switch (e ? e->kind() : Expression::Kind::This) {
    case Expression::Kind::Binary: {
        const auto& binary = static_cast<const BinaryExpression&>(*e);
        // A nested arithmetic operand goes on as a plain `double`: in `a*b+c` the product becomes
        // the left number without a `Value` made to hold it.
        if (const char op = arithmeticOperator(binary)) {
            out = DecimalArithmetic::Number::of(arithmeticValue(binary, op, context, evaluator));
            return true;
        }
        break;
    }
    case Expression::Kind::Literal: {
        const auto& literal = static_cast<const Literal&>(*e);
        if (literal.type() == Literal::Type::Scalar)
            v = &literal.value();
        break;
    }
    case Expression::Kind::Variable: {
        const Value* found = context.find(static_cast<const Variable&>(*e));
        v = found ? found : &kNoValue;
        break;
    }
    default:
        break;
    }
    if (!v) {
        // The scratch belongs to the caller, so the pointer set below stays valid after this
        // function returns.
        scratch.emplace(evaluator.eval(e, context));
        v = &*scratch;
    }
    if (v->isInt()) {
        out = DecimalArithmetic::Number::of(v->toInt());
        return true;
    }
    if (v->isDouble()) {
        out = DecimalArithmetic::Number::of(v->toDouble());
        return true;
    }
    value = v;
    return false;
}

/// The value of an arithmetic expression, worked out on numbers without making a value for each
/// operand where they are numbers; the same as the general path gives, faults included, with the
/// operands evaluated in the same order.
double arithmeticValue(const BinaryExpression& e, char op, const EvalContext& context,
                       const ExpressionEvaluator& evaluator) {
    DecimalArithmetic::Number left{};
    DecimalArithmetic::Number right{};
    const Value* leftValue = nullptr;
    const Value* rightValue = nullptr;
    std::optional<Value> leftScratch;
    std::optional<Value> rightScratch;
    // Two separate statements fix the order, left before right. Both operands are evaluated before
    // either kind is judged, so a failure inside the right one comes ahead of a complaint about
    // the left one's kind.
    const bool leftNumber = arithmeticOperand(e.left(), context, evaluator, left, leftValue, leftScratch);
    const bool rightNumber =
        arithmeticOperand(e.right(), context, evaluator, right, rightValue, rightScratch);
    if (leftNumber && rightNumber) [[likely]]
        return DecimalArithmetic::apply(op, left, right);
    // `v` is null exactly when the operand came out as a number, which is then wrapped again as
    // the integer or real it was; otherwise the value pointed to is used.
    const auto valueOf = [](DecimalArithmetic::Number n, const Value* v) {
        return v ? *v : (n.isInteger ? Value(n.integer) : Value(n.real));
    };
    return DecimalArithmetic::apply(op, valueOf(left, leftValue), valueOf(right, rightValue));
}

} // namespace

const Value& ExpressionEvaluator::evalOperand(const ExprPtr& expression, const EvalContext& context,
                                              Value& scratch) const {
    // A variable's or a scalar's value is read where it is held, not copied.
    if (isPlain(expression)) {
        if (expression->kind() == Expression::Kind::Literal)
            return static_cast<const Literal&>(*expression).value();
        if (const Value* v = context.find(static_cast<const Variable&>(*expression)))
            return *v;
    }
    // Reached by an operand that is not plain or by an unknown variable. The reference then points
    // into `scratch`, so the caller must keep that alive and unchanged while it uses the result.
    scratch = eval(expression, context);
    return scratch;
}

Value ExpressionEvaluator::evalBinaryExpression(const BinaryExpression& e, const EvalContext& context) const {
    if (const char c = arithmeticOperator(e))
        return Value(arithmeticValue(e, c, context, *this));
    const QString& op = e.op();
    // The left operand is read in place only when nothing runs after it that could change where it is held.
    Value leftValue;
    const Value& left = isPlain(e.right()) ? evalOperand(e.left(), context, leftValue)
                                           : (leftValue = eval(e.left(), context));

    // `==`, `<<` and `>>` also repeat one character and pass this test; they match neither branch
    // inside and go on below.
    if (op.size() == 2 && op[0] == op[1]) {
        const char16_t c = op[0].unicode();
        if (c == '|' || c == '&') {
            if (!left.isBool())
                badOperands(op, left, Value());
            // The comparison is true for `true ||` and for `false &&`, where the left operand
            // settles the result: `false && f()` returns false without calling `f`.
            if (left.toBool() == (c == '|'))
                return left;
            const Value right = eval(e.right(), context);
            if (!right.isBool())
                badOperands(op, left, right);
            return right;
        }
        // Only a left operand of kind none makes the right one run; false and 0 are kept.
        if (c == '?')
            return left.isNone() ? eval(e.right(), context) : left;
    }

    Value rightValue;
    const Value& right = evalOperand(e.right(), context, rightValue);
    const char16_t c0 = op[0].unicode();
    if (op.size() == 1) {
        switch (c0) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
            return Value(DecimalArithmetic::apply(char(c0), left, right));
        case '|':
        case '&':
            // Two integers combine bit by bit and two booleans logically; unlike with `||` and
            // `&&`, both sides have already run. A mix of the two fails.
            if (left.isInt() && right.isInt())
                return Value(c0 == '|' ? (left.toInt() | right.toInt()) : (left.toInt() & right.toInt()));
            if (left.isBool() && right.isBool())
                return Value(c0 == '|' ? (left.toBool() || right.toBool())
                                       : (left.toBool() && right.toBool()));
            badOperands(op, left, right);
        case '^':
            if (!left.isNumber() || !right.isNumber())
                badOperands(op, left, right);
            // Two integers stay an integer and wrap: 2 ^ 3 is 8 and 2 ^ 64 is 0. A negative
            // exponent or a real operand goes to `std::pow` instead, so 2 ^ -1 is 0.5.
            if (left.isInt() && right.isInt() && right.toInt() >= 0)
                return Value(wrappingPower(left.toInt(), right.toInt()));
            return Value(std::pow(left.toNumber(), right.toNumber()));
        case '<':
        case '>': {
            if (!left.isNumber() || !right.isNumber())
                badOperands(op, left, right);
            // When either operand is NaN the two are unordered, and both tests give false.
            const auto order = compareNumbers(left, right);
            return Value(c0 == '<' ? order < 0 : order > 0);
        }
        }
        badOperands(op, left, right);
    }

    if (op == QLatin1String("=="))
        return Value(left == right);
    if (op == QLatin1String("!="))
        return Value(left != right);
    if (op == QLatin1String("<=") || op == QLatin1String(">=")) {
        if (!left.isNumber() || !right.isNumber())
            badOperands(op, left, right);
        const auto order = compareNumbers(left, right);
        return Value(c0 == '<' ? order <= 0 : order >= 0);
    }
    if (op == QLatin1String("<<") || op == QLatin1String(">>")) {
        if (!left.isInt() || !right.isInt())
            badOperands(op, left, right);
        const qint64 a = left.toInt();
        const qint64 n = right.toInt();
        if (n < 0)
            failEvaluation(QStringLiteral("Negative shift count"));
        // C++ leaves a shift by 64 or more undefined, so those counts get a fixed result: 0 to the
        // left, and the sign fill to the right, so -8 >> 70 is -1 and 8 >> 70 is 0. Shifting left
        // as unsigned lets high bits drop out.
        if (c0 == '<')
            return Value(n >= 64 ? qint64(0) : qint64(quint64(a) << n));
        return Value(n >= 64 ? (a < 0 ? qint64(-1) : qint64(0)) : (a >> n));
    }
    badOperands(op, left, right);
}

Value ExpressionEvaluator::evalConditionalExpression(const ConditionalExpression& e,
                                                     const EvalContext& context) const {
    bool test = false;
    // A test that fails, whatever standard exception it raises, counts as false, and so does a
    // value that is not a boolean: `1 ? a : b` gives `b`.
    try {
        const Value v = eval(e.test(), context);
        test = v.isBool() && v.toBool();
    } catch (const std::exception&) {
        Log::debug(QStringLiteral("Expression is invalid ") + e.test()->toString(), QStringLiteral("eval"));
    }
    // Outside the `try`, so a failure in the chosen branch reaches the caller. The other branch is
    // not evaluated.
    return eval(test ? e.consequent() : e.alternate(), context);
}

} // namespace vyn
