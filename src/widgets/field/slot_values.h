#pragma once

#include "data/value.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observable.h"

#include <pugixml.hpp>

#include <memory>
#include <optional>

namespace vyn::slot {

/// What the attribute observables of the form and input models hold, read with "none" for an absent
/// observable or a value of another kind.

inline std::optional<QString> text(const std::shared_ptr<Observable>& slot) {
    return slot ? S::toStr(slot->get()) : std::nullopt;
}

inline std::optional<bool> flag(const std::shared_ptr<Observable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

inline std::optional<double> real(const std::shared_ptr<Observable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isNumber() ? std::optional(v.toNumber()) : std::nullopt;
}

inline std::optional<qint64> integer(const std::shared_ptr<Observable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isInt() ? std::optional(v.toInt()) : std::nullopt;
}

/// The attribute (or child element) `name` of `node` as a text value, or none.
inline Value attribute(const pugi::xml_node& node, const char* name) {
    const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
    return text ? Value(*text) : Value();
}

} // namespace vyn::slot
