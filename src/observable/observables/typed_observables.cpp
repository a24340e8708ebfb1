/*
 * Conversions and typed reads for the text, integer, real, boolean and colour observables. Each
 * `to` passes on no value and values already of its kind, and converts what else it can. Its
 * answer has three forms: a converted value, an empty `Value` that is accepted and clears the
 * observable, or an empty optional that refuses the input and leaves the stored value alone. Each
 * `get` then filters what the base class returns by kind.
 */
#include "helper/s.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"

#include <cmath>

namespace vyn {

namespace {
const std::optional<Value> kRefused = std::nullopt;
}

std::optional<Value> StringObservable::to(const Value& value) {
    if (value.isNone() || value.isText())
        return value;
    return Value(S::toStr(value));
}

Value StringObservable::get() const {
    const Value v = Observable::get();
    // A getter's result reaches this point without passing through `to`, so a result that is not
    // text is answered as no value.
    return v.isText() ? v : Value();
}

std::optional<Value> IntegerObservable::to(const Value& value) {
    if (value.isNone() || value.isInt())
        return value;
    if (value.isText()) {
        if (value.toText().trimmed().isEmpty())
            return Value();
        // A fraction or a number beyond the 64-bit range reads as a real here: refused.
        const Value n = S::parseNumber(value.toText());
        // Text is stricter than a real: "12.5" is refused, while the real 12.5 is truncated to 12.
        return n.isInt() ? std::optional(n) : kRefused;
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Must come before the range test, since NaN compares false with both bounds and would
        // reach the cast.
        if (!std::isfinite(d))
            return Value();
        const double t = std::trunc(d);
        // The bounds are 2^63 and -2^63. The upper one is excluded because the largest `qint64` is
        // 2^63 - 1; the lower one is itself a valid `qint64`. A cast from outside this range is
        // undefined.
        if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
            return kRefused;
        return Value(qint64(t));
    }
    return kRefused;
}

Value IntegerObservable::get() const {
    const Value v = Observable::get();
    return v.isInt() ? v : Value();
}

std::optional<Value> DoubleObservable::to(const Value& value) {
    if (value.isNone() || value.isDouble())
        return value;
    if (value.isInt())
        return Value(double(value.toInt()));
    if (value.isText()) {
        if (value.toText().trimmed().isEmpty())
            return Value();
        const std::optional<double> d = S::parseReal(value.toText());
        return d ? std::optional(Value(*d)) : kRefused;
    }
    return kRefused;
}

Value DoubleObservable::get() const {
    const Value v = Observable::get();
    return v.isDouble() ? v : Value();
}

std::optional<Value> BooleanObservable::to(const Value& value) {
    if (value.isNone() || value.isBool())
        return value;
    // Other kinds are judged by their text form; a value without one counts as empty and gives no
    // value.
    const QString word = S::toStr(value).value_or(QString()).trimmed().toLower();
    if (word.isEmpty())
        return Value();
    if (word == QLatin1String("false") || word == QLatin1String("0") || word == QLatin1String("no"))
        return Value(false);
    if (word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes"))
        return Value(true);
    return kRefused;
}

Value BooleanObservable::get() const {
    const Value v = Observable::get();
    return v.isBool() ? v : Value();
}

Value ColorObservable::toColor(const QString& text) {
    const std::optional<quint32> argb = ColorHelper::toColor(text);
    // Text that is not a colour gives an empty `Value`, so `to` accepts it as no value instead of
    // refusing it.
    return argb ? Color::value(*argb) : Value();
}

std::optional<Value> ColorObservable::to(const Value& value) {
    if (value.isNone() || Color::of(value))
        return value;
    if (value.isText())
        return toColor(value.toText());
    return kRefused;
}

Value ColorObservable::get() const {
    const Value v = Observable::get();
    return Color::of(v) ? v : Value();
}

} // namespace vyn
