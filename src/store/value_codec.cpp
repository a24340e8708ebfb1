/*
 * Converts Value trees to CBOR bytes and back, so that a nested value can be kept as one piece of
 * data. encode and decode wrap the recursive pair toCbor and fromCbor, which walk through lists
 * and maps. The round trip is not exact for every kind: code comes back as none and objects as
 * text.
 */
#include "store/value_codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>

namespace vyn {

namespace {

// Private tag for a date-time: an array [microseconds since the epoch, utc flag]. The standard
// date tags keep milliseconds at best and drop the local/UTC distinction.
constexpr auto kDateTag = QCborTag(0x7679);

} // namespace

QCborValue ValueCodec::toCbor(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::None:
        return QCborValue(QCborValue::Null);
    case Value::Kind::Bool:
        return QCborValue(value.toBool());
    case Value::Kind::Int:
        return QCborValue(value.toInt());
    case Value::Kind::Double:
        return QCborValue(value.toDouble());
    case Value::Kind::Text:
        return QCborValue(value.toText());
    case Value::Kind::List: {
        QCborArray array;
        for (const Value& item : value.asList())
            array.append(toCbor(item));
        return array;
    }
    case Value::Kind::Map: {
        QCborMap map;
        for (const auto& [key, item] : value.asMap())
            map.insert(key, toCbor(item));
        return map;
    }
    case Value::Kind::Date: {
        // For 1.5 seconds after the epoch in UTC the array is [1500000, true].
        const DateTime d = value.toDate();
        return QCborValue(kDateTag, QCborArray{QCborValue(d.micros), QCborValue(d.utc)});
    }
    case Value::Kind::Func:
        // Code cannot be stored; it reads back as no value.
        return QCborValue(QCborValue::Null);
    // An object is stored as its text, so it reads back as a text value.
    case Value::Kind::Obj:
        return QCborValue(value.objectPtr()->toText());
    }
    return QCborValue(QCborValue::Null);
}

Value ValueCodec::fromCbor(const QCborValue& cbor) {
    switch (cbor.type()) {
    case QCborValue::False:
        return false;
    case QCborValue::True:
        return true;
    case QCborValue::Integer:
        return Value(qint64(cbor.toInteger()));
    case QCborValue::Double:
        return cbor.toDouble();
    case QCborValue::String:
        return cbor.toString();
    // toCbor produces no byte strings; those from elsewhere are read as UTF-8 text.
    case QCborValue::ByteArray:
        return QString::fromUtf8(cbor.toByteArray());
    case QCborValue::Array: {
        ValueList items;
        const QCborArray array = cbor.toArray();
        items.reserve(size_t(array.size()));
        for (const QCborValue& item : array)
            items.push_back(fromCbor(item));
        return Value::list(std::move(items));
    }
    case QCborValue::Map: {
        auto map = std::make_shared<ValueMap>();
        const QCborMap cmap = cbor.toMap();
        // Value maps have text keys, so another key type is turned into its diagnostic notation:
        // the integer key 1 becomes "1".
        for (auto it = cmap.constBegin(); it != cmap.constEnd(); ++it)
            map->insert(it.key().isString() ? it.key().toString() : it.key().toDiagnosticNotation(),
                        fromCbor(it.value()));
        return Value(std::move(map));
    }
    case QCborValue::Tag:
        if (cbor.tag() == kDateTag) {
            // A missing or mistyped part reads as 0 or false, the defaults of QCborValue, rather
            // than failing.
            const QCborArray parts = cbor.taggedValue().toArray();
            return DateTime{parts.at(0).toInteger(), parts.at(1).toBool()};
        }
        // A foreign tag is dropped and its content is kept.
        return fromCbor(cbor.taggedValue());
    default:
        return Value();
    }
}

QByteArray ValueCodec::encode(const Value& value) {
    return toCbor(value).toCbor();
}

std::optional<Value> ValueCodec::decode(const QByteArray& bytes) {
    QCborParserError error;
    const QCborValue cbor = QCborValue::fromCbor(bytes, &error);
    // Broken input gives nullopt, while an encoded null gives a Value that is none; callers can
    // tell them apart.
    if (error.error != QCborError::NoError)
        return std::nullopt;
    return fromCbor(cbor);
}

} // namespace vyn
