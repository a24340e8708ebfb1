#pragma once

#include "data/value.h"

#include <QString>

#include <optional>

namespace vyn {

/// A filter over records written as an expression with the record's fields in braces, for example
/// "{status} == 1" or "'{parent}' == 'auto1234'". Field values are handed to the expression engine as
/// variables, never pasted into the expression's text, so a stored value cannot change what the
/// expression does.
class WhereClause final {
public:
    explicit WhereClause(const QString& text);

    /// True when there is nothing to filter by (no text, "null" or blanks).
    bool isEmpty() const { return m_empty; }
    /// Whether the record passes, or none when the clause does not give a boolean for it.
    std::optional<bool> matches(const ValueMap& record) const;

    /// The expression text and its variables for one record (what `matches` evaluates).
    struct Prepared {
        QString expression;
        ValueMap variables;
        bool valid = true; ///< false when a field's text could not be placed safely
    };
    Prepared prepare(const ValueMap& record) const;

private:
    QString m_text;
    bool m_empty = true;
};

} // namespace vyn
