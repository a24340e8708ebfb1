#pragma once

#include "data/value.h"

#include <QString>

#include <optional>

namespace vyn::record_fields {

/// "auto" followed by the 32 lower-case hexadecimal digits of a random UUID.
QString newId();
/// The field as an integer when it is numeric (a number or a text that reads as one).
std::optional<qint64> integer(const ValueMap& map, const QString& name);
/// The field as a boolean when it reads as one ("true", "1", "yes", "false", "0", "no", any case).
std::optional<bool> boolean(const ValueMap& map, const QString& name);
/// The field as text; none when absent or null. Sets `wrongType` when present but not text.
std::optional<QString> text(const ValueMap& map, const QString& name, bool* wrongType = nullptr);

} // namespace vyn::record_fields
