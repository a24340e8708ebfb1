#pragma once

#include "data/value.h"

#include <QString>

#include <memory>
#include <optional>

namespace vyn {

class Observable;

/// An attribute's current text, truth value, real or integer; none when it is unset or of another kind.
std::optional<QString> attributeText(const Observable* attribute);
std::optional<bool> attributeBool(const Observable* attribute);
std::optional<double> attributeReal(const Observable* attribute);
std::optional<qint64> attributeInt(const Observable* attribute);

/// How an attribute of a chart child reads one data row.
enum class RowTemplateRule {
    /// A template is filled in when the attribute held a binding or is an expression.
    bindingOrExpression,
    /// A template is filled in only when the attribute held a binding.
    bindingOnly,
};

/// The value of `attribute` for `row`: none without an attribute; the current value of an attribute
/// that is no template under `rule`; otherwise its template with every binding to "data" filled in from
/// the row, evaluated when it is an expression, stored as the attribute's value (which notifies what is
/// bound to it) and read back through its getter. Row values are taken as they are: a text is never
/// escaped, and an expression reads them as variables, so a quote in a row cannot change the expression.
Value rowValue(const std::shared_ptr<Observable>& attribute, const Value& row, RowTemplateRule rule);

} // namespace vyn
