#pragma once

#include "eval/evaluator.h"
#include "eval/expressions.h"

#include <QHash>
#include <QString>

namespace vyn {

/// The expression engine: evaluates expression texts with their bound values and the built-in
/// function table. Nothing here throws; any failure gives no value.
class Eval final {
public:
    /// The value of `expression` (a null text gives no value). Each entry of `variables` is a binding's
    /// text and its value; the text is replaced in the expression by a placeholder name (___V1, ...)
    /// that holds the value, read as a number or boolean when it is one. `altFunctions` adds functions
    /// whose names are not built in.
    static Value evaluate(const QString& expression, const ValueMap& variables = {},
                          const ValueMap& altFunctions = {});

    /// The built-in functions (and the constant "pi"), by name.
    static const ValueMap& functions();

    /// Turns names that are not placeholders into texts and fills the placeholders of text literals
    /// with the text forms of `placeholders` (placeholder name to value).
    static ExprPtr replaceInLiterals(const ExprPtr& tree, const ValueMap& placeholders);

    static const ExpressionEvaluator& evaluator();

    /// The same table as `functions`, for fast lookup.
    static const QHash<QString, Value>& functionTable();

    /// Trees kept by text; beyond this many the cache starts afresh.
    static constexpr int kCacheSize = 4096;
    /// Empties this thread's cache of parsed trees (tests, benchmarks).
    static void clearCache();
};

} // namespace vyn
