#include "eval/eval.h"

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
    if (!text.contains(QLatin1String("___V")) && placeholders.names == nullptr)
        return text;
    QString out = text;
    for (qsizetype i = 0; i < placeholders.size(); ++i) {
        const QString name = placeholders.name(i);
        const auto replacement = S::toStr(placeholders.values[size_t(i)]);
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = out.indexOf(name, from);
            if (at < 0)
                break;
            const qsizetype end = at + name.size();
            // A whole name only: ___V1 is not the beginning of ___V12.
            if (end < out.size() && out[end].isDigit()) {
                from = end;
                continue;
            }
            found = true;
            // A value without a text form leaves the placeholder's name.
            if (!replacement) {
                from = end;
                continue;
            }
            out.replace(at, name.size(), *replacement);
            from = at + replacement->size();
        }
    }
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

struct CacheEntry {
    ExprPtr tree;
    QString error;
    // The tree rewritten for `rewrittenFor` variables, when no value of theirs entered it.
    qsizetype rewrittenFor = -1;
    ExprPtr rewritten;
};

/// An expression text with the keys of its variables, and the placeholder text they gave.
struct Substitution {
    QStringList keys;
    QString text;
    std::shared_ptr<CacheEntry> entry;
};

/// An expression text and its last substitution, found by where the text is stored rather than by its
/// hash: a binding hands in the same text object each time it evaluates.
struct Recent {
    QString expression;
    std::shared_ptr<const Substitution> substitution;
};

struct Cache {
    QHash<QString, std::shared_ptr<CacheEntry>> byText;
    // Saves the placeholder substitution when the same expression comes with the same keys again.
    QHash<QString, std::shared_ptr<const Substitution>> bySource;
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
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = variables.at(i).first;
        // Keys mostly come back as copies of the same text, which need no comparing.
        const bool shared = keys[i].constData() == key.constData() && keys[i].size() == key.size();
        if (!shared && keys[i] != key)
            return false;
    }
    return true;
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

Value Eval::evaluate(const QString& expression, const ValueMap& variables, const ValueMap& altFunctions) {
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

        Cache& c = cache();
        Recent& recent = recentSlot(c, expression);
        if (!sameStorage(recent.expression, expression) || !sameKeys(recent.substitution->keys, variables)) {
            auto source = c.bySource.constFind(expression);
            if (source == c.bySource.constEnd() || !sameKeys((*source)->keys, variables)) {
                QString text = expression;
                QStringList keys;
                for (qsizetype i = 0; i < variables.size(); ++i) {
                    const QString& key = variables.at(i).first;
                    keys << key;
                    if (!key.isEmpty())
                        text.replace(key, EvalContext::placeholderName(int(i)));
                }
                if (c.byText.size() >= kCacheSize || c.bySource.size() >= kCacheSize)
                    c.clear();
                std::shared_ptr<CacheEntry> found = c.byText.value(text);
                if (!found) {
                    found = std::make_shared<CacheEntry>();
                    found->tree = Expression::tryParse(text, &found->error);
                    c.byText.insert(text, found);
                }
                source = c.bySource.insert(expression, std::make_shared<const Substitution>(Substitution{
                                                           std::move(keys), std::move(text), found}));
            }
            recent = Recent{expression, *source};
        }
        const Substitution& substitution = *recent.substitution;
        CacheEntry& entry = *substitution.entry;
        if (!entry.tree)
            throw EvalError(entry.error.isEmpty() ? QStringLiteral("Failed to parse ") + substitution.text
                                                  : entry.error);

        // Held here: an evaluation that evaluates others may clear the cache.
        ExprPtr tree;
        const qsizetype count = qsizetype(values.size());
        if (entry.rewrittenFor == count) {
            tree = entry.rewritten;
        } else {
            bool valueDependent = false;
            tree = rewrite(entry.tree, Placeholders{nullptr, values}, valueDependent);
            if (!valueDependent) {
                entry.rewrittenFor = count;
                entry.rewritten = tree;
            }
        }
        const EvalContext context(values, &functionTable(), &altFunctions);
        return evaluator().eval(tree, context);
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

} // namespace vyn
