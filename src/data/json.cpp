#include "data/json.h"

#include "helper/s.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vyn {

namespace {

/// Object keys kept for the life of the process. Rows hold copies that refer to the kept text without
/// a reference count, so that building (and dropping) a large document does not update a shared
/// count once per field. Bounded: past the limit, or for long keys, a key is an ordinary text.
QString lastingKey(std::string_view k) {
    constexpr size_t kMaxLength = 64;
    constexpr size_t kMaxKeys = 16384;
    if (k.size() > kMaxLength)
        return QString::fromUtf8(k.data(), qsizetype(k.size()));
    static std::mutex mutex;
    // Never destroyed: rows may outlive static destruction.
    static auto* kept = new std::unordered_map<std::string, QString>();
    std::lock_guard lock(mutex);
    auto it = kept->find(std::string(k));
    if (it == kept->end()) {
        if (kept->size() >= kMaxKeys)
            return QString::fromUtf8(k.data(), qsizetype(k.size()));
        it = kept->emplace(std::string(k), QString::fromUtf8(k.data(), qsizetype(k.size()))).first;
    }
    return QString::fromRawData(it->second.constData(), it->second.size());
}

/// Builds values from a parsed document. Object keys are interned, so a list of rows with the same
/// keys holds each key text once; rows usually repeat the previous row's keys in the same order,
/// which is checked first, before the hash table.
class Builder {
public:
    Value build(simdjson::dom::element e) {
        using T = simdjson::dom::element_type;
        switch (e.type()) {
        case T::ARRAY: {
            const simdjson::dom::array array = e.get_array().value_unsafe();
            auto list = std::make_shared<ValueList>();
            list->reserve(array.size());
            for (simdjson::dom::element child : array)
                list->push_back(build(child));
            return Value(std::move(list));
        }
        case T::OBJECT:
            return buildObject(e.get_object().value_unsafe());
        case T::INT64:
            return Value(qint64(e.get_int64().value_unsafe()));
        case T::UINT64:
            return Value(double(e.get_uint64().value_unsafe()));
        case T::DOUBLE:
            return Value(e.get_double().value_unsafe());
        case T::STRING:
            return Value(text(e.get_string().value_unsafe()));
        case T::BOOL:
            return Value(e.get_bool().value_unsafe());
        case T::NULL_VALUE:
            return {};
        }
        return {};
    }

    /// Large documents repeat short texts (states, codes, places): those share one text each.
    void shareShortTexts() { m_short.resize(kShortSlots); }

private:
    QString text(std::string_view s) {
        if (m_short.empty() || s.size() > kShortLength)
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        // A direct-mapped cache: a slot holds the last short text that hashed to it.
        size_t h = 14695981039346656037ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        ShortText& slot = m_short[h & (kShortSlots - 1)];
        if (slot.length == s.size() && std::memcmp(slot.bytes, s.data(), s.size()) == 0) {
            // Kept from its second sighting on: a text seen once (a name, a code) is mostly never
            // seen again, and keeping it would cost two reference count updates for nothing.
            if (slot.text.isNull())
                slot.text = QString::fromUtf8(s.data(), qsizetype(s.size()));
            return slot.text;
        }
        slot.length = s.size();
        std::memcpy(slot.bytes, s.data(), s.size());
        if (!slot.text.isNull())
            slot.text = QString();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }

    static constexpr size_t kShortLength = 16;
    static constexpr size_t kShortSlots = 1024;
    struct ShortText {
        char bytes[kShortLength];
        size_t length = 0;
        QString text;
    };
    std::vector<ShortText> m_short;

    struct Interned {
        std::string text;
        QString key;
    };

    Value buildObject(simdjson::dom::object object) {
        auto map = std::make_shared<ValueMap>();
        const size_t count = object.size();
        map->reserve(qsizetype(count));
        // Interned keys of equal text share their data, so distinct pointers mean distinct keys and the
        // duplicate check needs no text comparison.
        const QChar* seen[kFastKeys];
        size_t index = 0;
        bool unique = true;
        for (simdjson::dom::key_value_pair field : object) {
            bool interned = true;
            const QString& k = key(field.key, index, &interned);
            bool fresh = interned && unique && index < kFastKeys;
            if (fresh) {
                for (size_t j = 0; j < index && fresh; ++j)
                    fresh = seen[j] != k.constData();
                seen[index] = k.constData();
            }
            if (fresh) {
                map->appendNew(k, build(field.value));
            } else {
                unique = false;
                (*map)[k] = build(field.value);
            }
            ++index;
        }
        return Value(std::move(map));
    }

    const QString& key(std::string_view k, size_t position, bool* interned) {
        if (position < m_byPosition.size() && m_byPosition[position] && m_byPosition[position]->text == k)
            return m_byPosition[position]->key;
        auto it = m_keys.find(k);
        if (it == m_keys.end()) {
            if (m_keys.size() >= kMaxKeys) {
                *interned = false;
                m_spare = QString::fromUtf8(k.data(), qsizetype(k.size()));
                return m_spare;
            }
            auto entry = std::make_unique<Interned>(Interned{std::string(k), lastingKey(k)});
            it = m_keys.emplace(std::string_view(entry->text), std::move(entry)).first;
        }
        if (position < kFastKeys) {
            if (m_byPosition.size() <= position)
                m_byPosition.resize(position + 1, nullptr);
            m_byPosition[position] = it->second.get();
        }
        return it->second->key;
    }

    static constexpr size_t kMaxKeys = 4096;
    static constexpr size_t kFastKeys = 64;
    std::unordered_map<std::string_view, std::unique_ptr<Interned>> m_keys;
    std::vector<Interned*> m_byPosition;
    QString m_spare;
};

void writeString(QString& out, const QString& s) {
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

void writeValue(QString& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::None:
        out += QStringLiteral("null");
        return;
    case Value::Kind::Bool:
        out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case Value::Kind::Int:
        out += QString::number(v.toInt());
        return;
    case Value::Kind::Double:
        if (!std::isfinite(v.toDouble()))
            out += QStringLiteral("null");
        else
            out += S::realToText(v.toDouble());
        return;
    case Value::Kind::Text:
        writeString(out, v.toText());
        return;
    case Value::Kind::List: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Value& e : v.asList()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            writeValue(out, e);
        }
        out += QLatin1Char(']');
        return;
    }
    case Value::Kind::Map: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& [k, e] : v.asMap()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            writeString(out, k);
            out += QLatin1Char(':');
            writeValue(out, e);
        }
        out += QLatin1Char('}');
        return;
    }
    case Value::Kind::Date:
    case Value::Kind::Func:
    case Value::Kind::Obj:
        writeString(out, S::toStr(v).value_or(QString()));
        return;
    }
}

constexpr size_t kLargeDocument = 64 * 1024;

} // namespace

std::optional<Value> Json::parse(const QString& text, QString* error) {
    return parseUtf8(text.toUtf8(), error);
}

std::optional<Value> Json::parseUtf8(QByteArray utf8, QString* error) {
    thread_local simdjson::dom::parser parser;
    // simdjson reads (never writes) a little past the end: a buffer with that much room to spare is
    // read where it is, any other is copied once with the padding.
    const size_t length = size_t(utf8.size());
    const bool fits = size_t(utf8.data_ptr().freeSpaceAtEnd()) >= simdjson::SIMDJSON_PADDING;
    simdjson::dom::element root;
    const auto code = parser.parse(utf8.constData(), length, !fits).get(root);
    if (code != simdjson::SUCCESS) {
        if (error)
            *error = QString::fromUtf8(simdjson::error_message(code));
        return std::nullopt;
    }
    Builder builder;
    if (length > kLargeDocument)
        builder.shareShortTexts();
    return builder.build(root);
}

QString Json::write(const Value& value) {
    QString out;
    writeValue(out, value);
    return out;
}

} // namespace vyn
