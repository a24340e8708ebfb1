/*
 * Reads typed fields from record maps; absent fields give none, and one wrong-type flag can gather
 * the outcome of several text reads because it is raised but never cleared.
 */
#include "store/record_fields.h"

#include "helper/s.h"

namespace vyn::record_fields {

QString newId() {
    return S::newId();
}

std::optional<qint64> integer(const ValueMap& map, const QString& name) {
    const Value* v = map.find(name);
    // S::mapInt looks a field up by name, hence the one-entry map.
    return v ? S::mapInt(Value::map({{name, *v}}), name) : std::nullopt;
}

std::optional<bool> boolean(const ValueMap& map, const QString& name) {
    const Value* v = map.find(name);
    return v ? S::mapBoo(Value::map({{name, *v}}), name) : std::nullopt;
}

std::optional<QString> text(const ValueMap& map, const QString& name, bool* wrongType) {
    const Value v = map.value(name);
    if (v.isText())
        return v.toText();
    if (!v.isNone() && wrongType)
        *wrongType = true;
    return std::nullopt;
}

} // namespace vyn::record_fields
