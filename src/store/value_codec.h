#pragma once

#include "data/value.h"

#include <QByteArray>
#include <QCborValue>

#include <optional>

namespace vyn {

/// Turns values into CBOR and back, keeping what JSON would lose: integers stay apart from reals,
/// date-times keep their microseconds and zone, maps keep their order.
class ValueCodec final {
public:
    static QCborValue toCbor(const Value& value);
    static Value fromCbor(const QCborValue& cbor);

    static QByteArray encode(const Value& value);
    /// No value when the bytes are not CBOR.
    static std::optional<Value> decode(const QByteArray& bytes);
};

} // namespace vyn
