#include "data/json.h"

#include "helper/s.h"

#include <simdjson.h>

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace vyn {

namespace {

/// Builds values from a parsed document; object keys are shared between rows, so a list of rows
/// with the same keys holds each key text once.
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
        case T::OBJECT: {
            const simdjson::dom::object object = e.get_object().value_unsafe();
            auto map = std::make_shared<ValueMap>();
            map->reserve(qsizetype(object.size()));
            for (simdjson::dom::key_value_pair field : object)
                (*map)[key(field.key)] = build(field.value);
            return Value(std::move(map));
        }
        case T::INT64:
            return Value(qint64(e.get_int64().value_unsafe()));
        case T::UINT64:
            return Value(double(e.get_uint64().value_unsafe()));
        case T::DOUBLE:
            return Value(e.get_double().value_unsafe());
        case T::STRING: {
            const std::string_view s = e.get_string().value_unsafe();
            return Value(QString::fromUtf8(s.data(), qsizetype(s.size())));
        }
        case T::BOOL:
            return Value(e.get_bool().value_unsafe());
        case T::NULL_VALUE:
            return {};
        }
        return {};
    }

private:
    const QString& key(std::string_view k) {
        auto it = m_keys.find(k);
        if (it != m_keys.end())
            return it->second;
        if (m_keys.size() >= kMaxKeys) {
            m_spare = QString::fromUtf8(k.data(), qsizetype(k.size()));
            return m_spare;
        }
        // The view points into the parser's string buffer, which lives as long as this builder.
        return m_keys.emplace(k, QString::fromUtf8(k.data(), qsizetype(k.size()))).first->second;
    }

    static constexpr size_t kMaxKeys = 4096;
    std::unordered_map<std::string_view, QString> m_keys;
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

} // namespace

std::optional<Value> Json::parse(const QString& text, QString* error) {
    return parseUtf8(text.toUtf8(), error);
}

std::optional<Value> Json::parseUtf8(QByteArray utf8, QString* error) {
    thread_local simdjson::dom::parser parser;
    // simdjson reads a little past the end: give it the padding it needs.
    const size_t length = size_t(utf8.size());
    utf8.reserve(utf8.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    const bool fits = size_t(utf8.capacity()) >= length + simdjson::SIMDJSON_PADDING;
    simdjson::dom::element root;
    const auto code = parser.parse(utf8.constData(), length, !fits).get(root);
    if (code != simdjson::SUCCESS) {
        if (error)
            *error = QString::fromUtf8(simdjson::error_message(code));
        return std::nullopt;
    }
    Builder builder;
    return builder.build(root);
}

QString Json::write(const Value& value) {
    QString out;
    writeValue(out, value);
    return out;
}

} // namespace vyn
