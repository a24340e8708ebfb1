#pragma once

#include "data/value.h"

#include <QString>

#include <memory>
#include <optional>

namespace vyn {

// What a model's attribute observable holds when it has the expected kind: none when the attribute
// never had a value (no observable was made) or holds something else.

template <class O> std::optional<QString> slotText(const std::shared_ptr<O>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

template <class O> std::optional<bool> slotBool(const std::shared_ptr<O>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

/// An integer or a real, as a real.
template <class O> std::optional<double> slotReal(const std::shared_ptr<O>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isNumber() ? std::optional<double>(v.toNumber()) : std::nullopt;
}

template <class O> std::optional<qint64> slotInt(const std::shared_ptr<O>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

} // namespace vyn
