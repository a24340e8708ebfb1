#include "data/json.h"

#include "helper/input_limits.h"
#include "helper/s.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>
#include <deque>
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

/// Equality of two short byte strings, inline: keys are mostly a few bytes long, where a call to
/// the library's comparison costs more than the comparison.
inline bool sameBytes(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    const auto same = [](const char* p, const char* q, auto word) {
        decltype(word) u;
        decltype(word) v;
        std::memcpy(&u, p, sizeof u);
        std::memcpy(&v, q, sizeof v);
        return u == v;
    };
    if (n >= 8) {
        // Whole words, then the last word (which may overlap the one before).
        for (size_t i = 0; i + 8 <= n; i += 8)
            if (!same(x + i, y + i, uint64_t()))
                return false;
        return same(x + n - 8, y + n - 8, uint64_t());
    }
    if (n >= 4) // the first and the last four bytes cover it
        return same(x, y, uint32_t()) && same(x + n - 4, y + n - 4, uint32_t());
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

/// Builds values from a parsed document. Object keys are interned, so a list of rows with the same
/// keys holds each key text once; rows usually repeat the previous row's keys in the same order,
/// which is checked first, before the hash table.
class Builder {
public:
    Value build(simdjson::dom::element e) {
        ValueList one;
        append(one, e);
        return std::move(one.front());
    }

    /// Adds the value of `e` at the end of `out`, made in place.
    void append(std::vector<Value>& out, simdjson::dom::element e) {
        using T = simdjson::dom::element_type;
        switch (e.type()) {
        case T::ARRAY: {
            const simdjson::dom::array array = e.get_array().value_unsafe();
            auto list = std::make_shared<ValueList>();
            list->reserve(array.size());
            for (simdjson::dom::element child : array)
                append(*list, child);
            out.emplace_back(std::move(list));
            return;
        }
        case T::OBJECT:
            out.emplace_back(buildObject(e.get_object().value_unsafe()));
            return;
        case T::INT64:
            out.emplace_back(qint64(e.get_int64().value_unsafe()));
            return;
        case T::UINT64:
            out.emplace_back(double(e.get_uint64().value_unsafe()));
            return;
        case T::DOUBLE:
            out.emplace_back(e.get_double().value_unsafe());
            return;
        case T::STRING:
            out.emplace_back(text(e.get_string().value_unsafe()));
            return;
        case T::BOOL:
            out.emplace_back(e.get_bool().value_unsafe());
            return;
        case T::NULL_VALUE:
            break;
        }
        out.emplace_back();
    }

    /// Large documents repeat short texts (states, codes, places): those share one text each.
    void shareShortTexts() { m_short.resize(kShortSlots); }

private:
    /// Most texts in data are ASCII: those are widened straight into a text made at their size,
    /// which costs less than the general decoder for the short texts rows hold.
    static QString decode(std::string_view s) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
        const size_t n = s.size();
        unsigned char any = 0;
        for (size_t i = 0; i < n; ++i)
            any |= bytes[i];
        if (any & 0x80)
            return QString::fromUtf8(s.data(), qsizetype(n));
        QString out(qsizetype(n), Qt::Uninitialized);
        char16_t* to = reinterpret_cast<char16_t*>(out.data());
        for (size_t i = 0; i < n; ++i)
            to[i] = bytes[i];
        return out;
    }

    QString text(std::string_view s) {
        if (m_short.empty() || s.size() > kShortLength)
            return decode(s);
        // A direct-mapped cache: a slot holds the last short text that hashed to it.
        ShortText& slot = m_short[shortHash(s) & (kShortSlots - 1)];
        if (sameBytes(std::string_view(slot.bytes, slot.length), s)) {
            // Kept from its second sighting on: a text seen once (a name, a code) is mostly never
            // seen again, and keeping it would cost two reference count updates for nothing.
            if (slot.text.isNull())
                slot.text = decode(s);
            return slot.text;
        }
        slot.length = s.size();
        std::memcpy(slot.bytes, s.data(), s.size());
        if (!slot.text.isNull())
            slot.text = QString();
        return decode(s);
    }

    /// A hash of a text of at most 16 bytes from a few loads: its first and last bytes cover it all.
    static uint64_t shortHash(std::string_view s) {
        const size_t n = s.size();
        const char* p = s.data();
        uint64_t a = 0;
        uint64_t b = 0;
        if (n >= 8) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
        } else if (n >= 4) {
            uint32_t x;
            uint32_t y;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, p + n - 4, 4);
            a = x;
            b = y;
        } else if (n > 0) {
            a = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 |
                uint64_t(uint8_t(p[n - 1])) << 16;
        }
        uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ull) ^ n;
        h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 33);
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

    /// An object becomes a map. Rows mostly have the previous row's keys in the same order: those
    /// share its key list, checked key by key as the row is read (interned keys of equal text share
    /// their data, so the check compares pointers). Any other object gets a list of its own, which
    /// the next rows are then checked against.
    MapPtr buildObject(simdjson::dom::object object) {
        // Objects inside objects have their own level: the outer object's keys stay as they are.
        if (m_levels.size() <= m_depth)
            m_levels.resize(m_depth + 1);
        Level& level = m_levels[m_depth];
        const DepthGuard nested(m_depth);

        const size_t count = object.size();
        std::vector<Value> values;
        values.reserve(count);
        const QString* shape = level.shape.constData();
        bool same = size_t(level.shape.size()) == count;
        level.rowKeys.clear();
        size_t index = 0;
        for (simdjson::dom::key_value_pair field : object) {
            bool interned = true;
            const QString& k = key(field.key, index, &interned);
            if (same && !(interned && shape[index].constData() == k.constData())) {
                same = false;
                level.rowKeys.assign(shape, shape + index);
            }
            if (!same)
                level.rowKeys.push_back(k);
            append(values, field.value);
            ++index;
        }
        if (same)
            return std::make_shared<ValueMap>(level.shape, std::move(values));
        // Rows that leave out optional fields alternate between a few sets of keys: a set met lately is
        // shared too. (A known list has no repeated key, so a row that matches one has none either.)
        for (const QList<QString>& known : level.recent) {
            if (sameKeys(known, level.rowKeys)) {
                level.shape = known;
                return std::make_shared<ValueMap>(known, std::move(values));
            }
        }
        // A repeated key keeps its first place and takes the last value.
        auto map = std::make_shared<ValueMap>();
        map->reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i)
            map->insert(level.rowKeys[i], std::move(values[i]));
        level.shape = map->keys();
        level.recent[level.nextRecent] = level.shape;
        level.nextRecent = (level.nextRecent + 1) % level.recent.size();
        return map;
    }

    static bool sameKeys(const QList<QString>& known, const std::vector<QString>& keys) {
        if (size_t(known.size()) != keys.size())
            return false;
        for (size_t i = 0; i < keys.size(); ++i) {
            const QString& a = known.at(qsizetype(i));
            if (a.constData() != keys[i].constData() && a != keys[i])
                return false;
        }
        return true;
    }

    const QString& key(std::string_view k, size_t position, bool* interned) {
        if (position < m_byPosition.size() && m_byPosition[position] &&
            sameBytes(m_byPosition[position]->text, k))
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
    struct Level {
        QList<QString> shape;                 // the keys of the last object read at this depth
        std::array<QList<QString>, 4> recent; // the last sets of keys made at this depth
        size_t nextRecent = 0;                // where the next set made goes
        std::vector<QString> rowKeys;         // the keys of an object that does not have them
    };
    struct DepthGuard {
        explicit DepthGuard(size_t& counter)
            : depth(++counter) {}
        ~DepthGuard() { --depth; }
        size_t& depth;
    };
    std::deque<Level> m_levels; // references stay valid as deeper levels are added
    size_t m_depth = 0;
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

/// The parts of a JSON number: its sign, integer digits, fraction digits and exponent text.
struct NumberParts {
    bool negative = false;
    std::string_view integer;
    std::string_view fraction;
    std::string_view exponent; // with its sign, without the "e"
};

/// `token` read by the JSON number grammar; none when it is no JSON number.
std::optional<NumberParts> numberParts(std::string_view token) {
    NumberParts parts;
    size_t i = 0;
    const auto digits = [&token, &i]() {
        const size_t from = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9')
            ++i;
        return token.substr(from, i - from);
    };
    if (i < token.size() && token[i] == '-') {
        parts.negative = true;
        ++i;
    }
    parts.integer = digits();
    if (parts.integer.empty() || (parts.integer.size() > 1 && parts.integer.front() == '0'))
        return std::nullopt;
    if (i < token.size() && token[i] == '.') {
        ++i;
        parts.fraction = digits();
        if (parts.fraction.empty())
            return std::nullopt;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        const size_t from = ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digits().empty())
            return std::nullopt;
        parts.exponent = token.substr(from, i - from);
    }
    if (i != token.size())
        return std::nullopt;
    return parts;
}

/// A well-formed JSON number the parser cannot hold, written as one it can: an integer past 64 bits
/// becomes a real, a real past the largest one becomes the largest of its sign (as JavaScript reads
/// them, but finite). None when `token` is no JSON number or is held as it stands.
std::optional<std::string> widenedNumber(std::string_view token) {
    const std::optional<NumberParts> parts = numberParts(token);
    if (!parts)
        return std::nullopt;
    const char* first = token.data();
    const char* last = token.data() + token.size();
    const bool integer = parts->fraction.empty() && parts->exponent.empty();
    if (integer) {
        int64_t i = 0;
        uint64_t u = 0;
        if (std::from_chars(first, last, i).ec == std::errc() ||
            std::from_chars(first, last, u).ec == std::errc())
            return std::nullopt;
    }
    double real = 0;
    const std::from_chars_result read = std::from_chars(first, last, real);
    if (read.ec == std::errc::result_out_of_range) {
        // Out of range below (a magnitude under the smallest real) reads as 0 already: only one past the
        // largest is widened. Its place is where its first significant digit stands, moved by the
        // exponent (which may itself be too large for any integer).
        const size_t lead = parts->integer.find_first_not_of('0');
        const size_t fractionLead = parts->fraction.find_first_not_of('0');
        if (lead == std::string_view::npos && fractionLead == std::string_view::npos)
            return std::nullopt;
        const int64_t place = lead != std::string_view::npos ? int64_t(parts->integer.size() - lead) - 1
                                                             : -int64_t(fractionLead) - 1;
        int64_t exponent = 0;
        if (!parts->exponent.empty()) {
            const bool down = parts->exponent.front() == '-';
            std::string_view magnitude = parts->exponent;
            if (magnitude.front() == '+' || magnitude.front() == '-')
                magnitude.remove_prefix(1);
            if (std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), exponent).ec !=
                std::errc())
                exponent = std::numeric_limits<int32_t>::max();
            exponent = std::min<int64_t>(exponent, std::numeric_limits<int32_t>::max());
            if (down)
                exponent = -exponent;
        }
        if (place + exponent < 0)
            return std::nullopt;
        real = parts->negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    } else if (read.ec != std::errc() || !integer) {
        return std::nullopt;
    }
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, real);
    std::string out(buffer, written.ptr);
    // Written as a real, so that the parser does not take it for an integer again.
    if (out.find_first_of(".eE") == std::string::npos)
        out += ".0";
    return out;
}

/// `utf8` with each number the parser cannot hold widened (`widenedNumber`); none when there is none.
/// Only a document the parser refused on a number comes here, so the common path pays nothing.
std::optional<QByteArray> widenNumbers(const QByteArray& utf8) {
    QByteArray out;
    bool changed = false;
    bool inText = false;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        qsizetype end = i;
        while (end < utf8.size() && std::strchr("0123456789+-.eE", utf8.at(end)) && utf8.at(end) != '\0')
            ++end;
        const std::string_view token(utf8.constData() + i, size_t(end - i));
        if (const std::optional<std::string> wider = widenedNumber(token)) {
            out.append(utf8.constData() + copied, i - copied);
            out.append(wider->data(), qsizetype(wider->size()));
            copied = end;
            changed = true;
        }
        i = end - 1;
    }
    if (!changed)
        return std::nullopt;
    out.append(utf8.constData() + copied, utf8.size() - copied);
    return out;
}

constexpr size_t kLargeDocument = 64 * 1024;

// The builder recurses once per level: the parser's own limit keeps that bounded.
static_assert(simdjson::DEFAULT_MAX_DEPTH == size_t(InputLimits::kMaxDataDepth));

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
    auto code = parser.parse(utf8.constData(), length, !fits).get(root);
    std::optional<QByteArray> widened;
    if (code == simdjson::NUMBER_ERROR && (widened = widenNumbers(utf8)))
        code = parser.parse(widened->constData(), size_t(widened->size()), true).get(root);
    if (code != simdjson::SUCCESS) {
        if (error)
            *error =
                code == simdjson::DEPTH_ERROR ? tooDeep() : QString::fromUtf8(simdjson::error_message(code));
        return std::nullopt;
    }
    Builder builder;
    if (length > kLargeDocument)
        builder.shareShortTexts();
    return builder.build(root);
}

QString Json::tooDeep() {
    return QStringLiteral("nested deeper than %1 levels").arg(InputLimits::kMaxDataDepth);
}

QString Json::write(const Value& value) {
    QString out;
    writeValue(out, value);
    return out;
}

} // namespace vyn
