#include "eval/eval.h"

#include "eval/prepared_expression.h"

#include "eval/eval_error.h"
#include "helper/log.h"
#include "helper/s.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <span>

namespace vyn {

namespace {

/// Placeholder names and their context values, in the order of the variables.
struct Placeholders {
    const QList<QString>* names = nullptr; // null: the names ___V1, ___V2, ...
    std::span<const Value> values;

    qsizetype size() const { return qsizetype(values.size()); }
    QString name(qsizetype i) const { return names ? (*names)[i] : EvalContext::placeholderName(int(i)); }
    bool contains(const QString& name) const {
        if (!names) {
            const int i = EvalContext::placeholderIndex(name);
            return i >= 0 && i < size();
        }
        return names->contains(name);
    }
};

/// Fills the placeholders of a text; sets `found` when the text holds one (filled or not).
QString fillText(const QString& text, const Placeholders& placeholders, bool& found) {
    if (!text.contains(QLatin1String("___V")))
        return text;
    // One pass over the text as written: a filled value is never searched again, so a value that reads
    // like a placeholder (typed by the user, say) shows as it is, not as another bound value.
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(QLatin1String("___V"));
    while (at >= 0) {
        // A whole name only: ___V1 is not the beginning of ___V12.
        qsizetype end = at + 4;
        while (end < text.size() && text[end].isDigit())
            ++end;
        const QStringView name = QStringView(text).mid(at, end - at);
        qsizetype index = -1;
        if (placeholders.names)
            index = placeholders.names->indexOf(name);
        else if (const int i = EvalContext::placeholderIndex(name); i >= 0 && i < placeholders.size())
            index = i;
        if (index >= 0) {
            found = true;
            out += QStringView(text).mid(copied, at - copied);
            // A value without a text form reads as nothing, as a bound text shows it: the generated name
            // is never shown.
            out += S::toStr(placeholders.values[size_t(index)]).value_or(QString());
            copied = end;
        }
        at = text.indexOf(QLatin1String("___V"), end);
    }
    out += QStringView(text).mid(copied);
    return out;
}

ExprPtr rewrite(const ExprPtr& e, const Placeholders& placeholders, bool& valueDependent) {
    switch (e->kind()) {
    case Expression::Kind::Conditional: {
        const auto& c = static_cast<const ConditionalExpression&>(*e);
        return std::make_shared<const ConditionalExpression>(
            rewrite(c.test(), placeholders, valueDependent),
            rewrite(c.consequent(), placeholders, valueDependent),
            rewrite(c.alternate(), placeholders, valueDependent));
    }
    case Expression::Kind::Binary: {
        const auto& b = static_cast<const BinaryExpression&>(*e);
        return std::make_shared<const BinaryExpression>(b.op(),
                                                        rewrite(b.left(), placeholders, valueDependent),
                                                        rewrite(b.right(), placeholders, valueDependent));
    }
    case Expression::Kind::Call: {
        const auto& c = static_cast<const CallExpression&>(*e);
        ExprList args;
        args.reserve(c.arguments().size());
        for (const auto& a : c.arguments())
            args.push_back(rewrite(a, placeholders, valueDependent));
        return std::make_shared<const CallExpression>(c.callee(), std::move(args));
    }
    case Expression::Kind::Variable: {
        const auto& v = static_cast<const Variable&>(*e);
        if (placeholders.contains(v.name()))
            return e;
        // A bare word is text.
        return std::make_shared<const Literal>(Value(v.name()), v.name());
    }
    case Expression::Kind::Literal: {
        const auto& l = static_cast<const Literal&>(*e);
        if (l.type() != Literal::Type::Scalar || !l.value().isText())
            return e;
        bool changed = false;
        const QString text = fillText(l.value().toText(), placeholders, changed);
        if (changed)
            valueDependent = true;
        return std::make_shared<const Literal>(Value(text), text);
    }
    default:
        return e;
    }
}

/// A text with placeholders, parsed once for every expression and key list that give it.
struct CacheEntry {
    ExprPtr tree;
    QString error;
    // The tree rewritten for `rewrittenFor` variables, when no value of theirs entered it.
    qsizetype rewrittenFor = -1;
    ExprPtr rewritten;
};

/// Whether evaluating `e` may call a function, which may evaluate other texts meanwhile.
bool callsFunctions(const Expression& e) {
    const auto any = [](std::initializer_list<const ExprPtr*> parts) {
        return std::any_of(parts.begin(), parts.end(),
                           [](const ExprPtr* p) { return *p && callsFunctions(**p); });
    };
    switch (e.kind()) {
    case Expression::Kind::Call:
        return true;
    case Expression::Kind::Literal: {
        const auto& l = static_cast<const Literal&>(e);
        for (const auto& element : l.elements())
            if (any({&element}))
                return true;
        for (const auto& [key, value] : l.entries())
            if (any({&key, &value}))
                return true;
        return false;
    }
    case Expression::Kind::Member:
        return any({&static_cast<const MemberExpression&>(e).object()});
    case Expression::Kind::Index: {
        const auto& i = static_cast<const IndexExpression&>(e);
        return any({&i.object(), &i.index()});
    }
    case Expression::Kind::Unary:
        return any({&static_cast<const UnaryExpression&>(e).argument()});
    case Expression::Kind::Binary: {
        const auto& b = static_cast<const BinaryExpression&>(e);
        return any({&b.left(), &b.right()});
    }
    case Expression::Kind::Conditional: {
        const auto& c = static_cast<const ConditionalExpression&>(e);
        return any({&c.test(), &c.consequent(), &c.alternate()});
    }
    case Expression::Kind::Variable:
    case Expression::Kind::This:
        return false;
    }
    return true;
}

} // namespace

/// An expression text made ready for the keys of its variables. Never changes once made.
class PreparedExpression final {
public:
    QString expression;
    QStringList keys;
    /// The expression with each key replaced by its placeholder.
    QString text;
    ExprPtr tree; // null when the text does not parse
    QString error;
    /// The tree with its bare words made texts; null when values enter it (a placeholder in a text
    /// literal), which then rewrites it for each evaluation.
    ExprPtr rewritten;
    /// Whether an evaluation may run functions, which may evaluate other texts and clear the cache.
    bool callsFunctions = true;
};

namespace {

/// The prepared expression last used at a place in the recent memo, found by where the expression
/// text is stored rather than by its hash: a caller hands in the same text object each time.
struct Recent {
    PreparedExpressionPtr prepared;
};

struct Cache {
    QHash<QString, std::shared_ptr<CacheEntry>> byText;
    // Saves the placeholder substitution when the same expression comes with the same keys again.
    QHash<QString, PreparedExpressionPtr> bySource;
    std::array<Recent, 64> recent;

    void clear() {
        byText.clear();
        bySource.clear();
        recent.fill({});
    }
};

Cache& cache() {
    thread_local Cache entries;
    return entries;
}

/// Whether two texts are one stored text (which also makes them equal).
bool sameStorage(const QString& a, const QString& b) {
    return a.isSharedWith(b) && a.constData() == b.constData() && a.size() == b.size();
}

Recent& recentSlot(Cache& c, const QString& expression) {
    const auto at = quintptr(expression.constData());
    return c.recent[((at >> 4) ^ (at >> 10)) % c.recent.size()];
}

bool sameKeys(const QStringList& keys, const ValueMap& variables) {
    if (keys.size() != variables.size())
        return false;
    // The keys of the very map the expression was prepared for, or of a copy of it: one stored list.
    if (keys.isEmpty() || keys.constData() == &variables.at(0).first)
        return true;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = variables.at(i).first;
        // Keys mostly come back as copies of the same text, which need no comparing.
        const bool shared = keys[i].constData() == key.constData() && keys[i].size() == key.size();
        if (!shared && keys[i] != key)
            return false;
    }
    return true;
}

PreparedExpressionPtr prepare(Cache& c, const QString& expression, const ValueMap& variables) {
    auto p = std::make_shared<PreparedExpression>();
    p->expression = expression;
    p->text = expression;
    p->keys = variables.keys();
    for (qsizetype i = 0; i < variables.size(); ++i) {
        const QString& key = variables.at(i).first;
        if (!key.isEmpty())
            p->text.replace(key, EvalContext::placeholderName(int(i)));
    }
    if (c.byText.size() >= Eval::kCacheSize || c.bySource.size() >= Eval::kCacheSize)
        c.clear();
    std::shared_ptr<CacheEntry>& entry = c.byText[p->text];
    if (!entry) {
        entry = std::make_shared<CacheEntry>();
        entry->tree = Expression::tryParse(p->text, &entry->error);
    }
    p->tree = entry->tree;
    p->error = entry->error;
    if (!p->tree)
        return p;
    p->callsFunctions = callsFunctions(*p->tree);
    const qsizetype count = p->keys.size();
    if (entry->rewrittenFor == count) {
        p->rewritten = entry->rewritten;
        return p;
    }
    // Whether a value enters the rewritten tree does not depend on the values.
    const std::vector<Value> values(static_cast<size_t>(count));
    bool valueDependent = false;
    ExprPtr rewritten = rewrite(p->tree, Placeholders{nullptr, values}, valueDependent);
    if (!valueDependent) {
        entry->rewrittenFor = count;
        entry->rewritten = rewritten;
        p->rewritten = std::move(rewritten);
    }
    return p;
}

/// The prepared expression for `expression` and the keys of `variables`, from the cache or made.
const PreparedExpressionPtr& preparedFor(Cache& c, const QString& expression, const ValueMap& variables) {
    Recent& recent = recentSlot(c, expression);
    if (recent.prepared && sameStorage(recent.prepared->expression, expression) &&
        sameKeys(recent.prepared->keys, variables))
        return recent.prepared;
    auto source = c.bySource.constFind(expression);
    if (source == c.bySource.constEnd() || !sameKeys((*source)->keys, variables)) {
        PreparedExpressionPtr made = prepare(c, expression, variables);
        source = c.bySource.insert(expression, std::move(made));
    }
    recent.prepared = *source;
    return recent.prepared;
}

QString variablesText(const ValueMap& variables) {
    if (variables.isEmpty())
        return QStringLiteral("null");
    QStringList parts;
    for (const auto& [key, value] : variables)
        parts << key + QLatin1Char('=') + S::toStr(value).value_or(QStringLiteral("null"));
    return parts.join(QLatin1String(",  "));
}

} // namespace

const ExpressionEvaluator& Eval::evaluator() {
    static const ExpressionEvaluator instance;
    return instance;
}

void Eval::clearCache() {
    cache().clear();
}

ExprPtr Eval::replaceInLiterals(const ExprPtr& tree, const ValueMap& placeholders) {
    if (!tree)
        return tree;
    const QList<QString> names = placeholders.keys();
    std::vector<Value> values;
    for (const auto& entry : placeholders)
        values.push_back(entry.second);
    bool valueDependent = false;
    return rewrite(tree, Placeholders{&names, values}, valueDependent);
}

namespace {

/// Evaluates with the prepared expression the cache holds, or the one `held` keeps when given.
Value evaluateWith(const QString& expression, const ValueMap& variables, const ValueMap& altFunctions,
                   PreparedExpressionPtr* held) {
    if (expression.isNull())
        return {};
    try {
        // Variables become numbers or booleans when they are one. Numbers are read where the map holds
        // them, unless extra functions (which may change anything) can run in between.
        QVarLengthArray<Value, 8> converted;
        std::span<const Value> values = variables.values();
        if (!altFunctions.isEmpty() ||
            !std::all_of(values.begin(), values.end(), [](const Value& v) { return v.isNumber(); })) {
            for (const Value& value : values) {
                Value v = S::toNum(value);
                if (v.isNone()) {
                    const auto b = S::toBool(value);
                    v = b ? Value(*b) : value;
                }
                converted.push_back(std::move(v));
            }
            values = std::span<const Value>(converted.data(), size_t(converted.size()));
        }

        // Held here while functions run: they may evaluate other texts, which may clear the cache.
        PreparedExpressionPtr hold;
        const PreparedExpression* prepared = nullptr;
        if (held) {
            const PreparedExpressionPtr& p = *held;
            if (!p || !(sameStorage(p->expression, expression) || p->expression == expression) ||
                !sameKeys(p->keys, variables))
                *held = preparedFor(cache(), expression, variables);
            if ((*held)->callsFunctions)
                hold = *held;
            prepared = held->get();
        } else {
            const PreparedExpressionPtr& p = preparedFor(cache(), expression, variables);
            if (p->callsFunctions)
                hold = p;
            prepared = p.get();
        }
        if (!prepared->tree)
            throw EvalError(prepared->error.isEmpty() ? QStringLiteral("Failed to parse ") + prepared->text
                                                      : prepared->error);

        ExprPtr filled;
        if (!prepared->rewritten) {
            bool valueDependent = false;
            filled = rewrite(prepared->tree, Placeholders{nullptr, values}, valueDependent);
        }
        const EvalContext context(values, &Eval::functionTable(), &altFunctions);
        return Eval::evaluator().eval(prepared->rewritten ? prepared->rewritten : filled, context);
    } catch (const EvalError& e) {
        Log::debug(QStringLiteral("eval(") + expression + QStringLiteral(") [") + variablesText(variables) +
                   QStringLiteral("] failed. Error is ") + e.message());
    } catch (const std::exception& e) {
        Log::debug(QStringLiteral("eval(") + expression + QStringLiteral(") [") + variablesText(variables) +
                   QStringLiteral("] failed. Error is ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Log::debug(QStringLiteral("eval(") + expression + QStringLiteral(") [") + variablesText(variables) +
                   QStringLiteral("] failed. Error is unknown"));
    }
    return {};
}

} // namespace

Value Eval::evaluate(const QString& expression, const ValueMap& variables, const ValueMap& altFunctions) {
    return evaluateWith(expression, variables, altFunctions, nullptr);
}

Value evaluatePrepared(const QString& expression, const ValueMap& variables,
                       PreparedExpressionPtr& prepared) {
    static const ValueMap none;
    return evaluateWith(expression, variables, none, &prepared);
}

} // namespace vyn
