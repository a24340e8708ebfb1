#pragma once

#include "data/value.h"

#include <QString>

namespace vyn {

/// Evaluates an expression with its bound variables through the expression engine.
Value evaluateExpression(const QString& expression, const ValueMap& variables);

} // namespace vyn
