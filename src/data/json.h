#pragma once

#include "data/value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vyn {

/// JSON text to `Value` and back. Objects become maps in document order, arrays lists, integers
/// int64 (beyond its range: reals), reals doubles (beyond their range: the largest of that sign), null
/// no value.
class Json {
public:
    /// The decoded value, or no value when the text is not JSON (`error`, when given, says why).
    static std::optional<Value> parse(const QString& text, QString* error = nullptr);
    static std::optional<Value> parseUtf8(QByteArray utf8, QString* error = nullptr);
    /// The `error` of a document nested deeper than the data limit.
    static QString tooDeep();

    /// Compact JSON text. Reals keep a fraction digit ("1.0"); NaN and the infinities, which JSON
    /// cannot hold, are written as null; dates and other objects as their text form.
    static QString write(const Value& value);
};

} // namespace vyn
