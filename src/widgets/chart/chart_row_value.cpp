/*
 * Reads chart attributes, either as they stand or filled in for one data row. In rowValue() a
 * template's result is stored in the attribute itself, so the attribute is left holding the value
 * of the last row read, and a caller must take each row's result before asking for the next.
 */
#include "widgets/chart/chart_row_value.h"

#include "helper/s.h"
#include "observable/binding.h"
#include "observable/observable.h"

namespace vyn {

namespace {

bool readsRow(const Binding& binding) {
    return binding.source().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// Joins the binding's property and path into one dotted path within the row: property "point" with
// path "x" reads "point.x", and an empty path reads just "point".
Value fieldOf(const Binding& binding, const Value& row) {
    const QString path = binding.path().isEmpty() ? binding.property()
                                                  : binding.property() + QLatin1Char('.') + binding.path();
    return Data::readValue(row, path);
}

} // namespace

std::optional<QString> attributeText(const Observable* attribute) {
    return attribute ? attribute->get().text() : std::nullopt;
}

std::optional<bool> attributeBool(const Observable* attribute) {
    const Value v = attribute ? attribute->get() : Value();
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<double> attributeReal(const Observable* attribute) {
    const Value v = attribute ? attribute->get() : Value();
    return v.isNumber() ? std::optional(v.toNumber()) : std::nullopt;
}

std::optional<qint64> attributeInt(const Observable* attribute) {
    const Value v = attribute ? attribute->get() : Value();
    return v.isInt() ? std::optional(v.toInt()) : std::nullopt;
}

Value rowValue(const std::shared_ptr<Observable>& attribute, const Value& row, RowTemplateRule rule) {
    if (!attribute)
        return Value();
    const bool hasBindings = !attribute->bindings().isEmpty();
    // Under bindingOnly, an expression without bindings is no template and gives its current
    // value.
    const bool isTemplate =
        hasBindings || (rule == RowTemplateRule::bindingOrExpression && attribute->isEval());
    if (!isTemplate)
        return attribute->get();

    // The template text is taken afresh for each row, since set() below overwrites the attribute's
    // value.
    const QString signature = attribute->signature();
    Value result;
    if (attribute->isEval() && !attribute->lazyEvaluation()) {
        // The row's fields go in as variables, the other bindings with what they select now, so a
        // quote in a row's text cannot change the expression.
        ValueMap variables = attribute->getVariables();
        for (const Binding& binding : attribute->bindings()) {
            if (!readsRow(binding))
                continue;
            const Value v = fieldOf(binding, row);
            // A field the row lacks goes in as empty text, so its variable is still defined.
            variables.insert(binding.signature(), v.isNone() ? Value(QString()) : v);
        }
        result = Observable::doEvaluation(signature, &variables);
    } else {
        // An expression with lazy evaluation also comes here: its text is filled in but not
        // evaluated.
        QString text = signature;
        for (const Binding& binding : attribute->bindings())
            if (readsRow(binding))
                text.replace(binding.signature(), S::toStr(fieldOf(binding, row)).value_or(QString()));
        result = Value(text);
    }
    attribute->set(result);
    return attribute->get();
}

} // namespace vyn
