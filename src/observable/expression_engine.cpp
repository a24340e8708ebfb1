/*
 * Answers every call with an empty value, reading neither argument.
 */
#include "observable/expression_engine.h"

namespace vyn {

Value evaluateExpression(const QString& expression, const ValueMap& variables) {
    Q_UNUSED(expression);
    Q_UNUSED(variables);
    return {};
}

} // namespace vyn
