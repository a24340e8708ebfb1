#pragma once

#include "data/value.h"

#include <QString>

#include <memory>

namespace vyn {

/// An expression text made ready for the keys of its variables: parsed, each key turned into its
/// placeholder. Never changes once made; made by `PreparedExpression::evaluate`.
class PreparedExpression;
using PreparedExpressionPtr = std::shared_ptr<const PreparedExpression>;

/// As `Eval::evaluate` without extra functions, with the text made ready in `prepared`: made there when
/// it is empty or was made for another text or other keys, then reused. A bound value keeps its own, so
/// that its evaluations never depend on what the shared, bounded cache of parsed texts still holds.
Value evaluatePrepared(const QString& expression, const ValueMap& variables, PreparedExpressionPtr& prepared);

} // namespace vyn
