#include "datasources/transform/sort.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

/// A row's sort key: no value, or the value in the one form its kind compares.
struct SortKey {
    bool present = false;
    // Numbers as long double: exact for every 64-bit integer and every real, so integers and reals
    // compare by value.
    long double number = 0;
    qint64 micros = 0;
    // A text key lies in one buffer shared by all keys, so comparisons read memory that lies together.
    qsizetype offset = 0;
    qsizetype length = 0;
    qsizetype index = 0;
};

SortKey textKey(const Value& v, bool caseSensitive, QString& texts) {
    SortKey key;
    const std::optional<QString> text = S::toStr(v);
    if (!text)
        return key;
    key.present = true;
    key.offset = texts.size();
    if (caseSensitive) {
        texts += *text;
    } else if (std::all_of(text->begin(), text->end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // ASCII lowers character by character, with no text of its own.
        for (const QChar c : *text) {
            const char16_t u = c.unicode();
            texts += QChar(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
        }
    } else {
        texts += text->toLower();
    }
    key.length = texts.size() - key.offset;
    return key;
}

SortKey numberKey(const Value& v) {
    SortKey key;
    if (v.isNone() || (!v.isNumber() && !S::isNumber(v)))
        return key;
    const Value n = v.isNumber() ? v : S::toNum(v);
    if (n.isInt()) {
        key.number = static_cast<long double>(n.toInt());
    } else if (n.isDouble() && !std::isnan(n.toDouble())) {
        key.number = static_cast<long double>(n.toDouble());
    } else {
        return key;
    }
    key.present = true;
    return key;
}

SortKey dateKey(const Value& v) {
    SortKey key;
    std::optional<DateTime> date;
    // Only text is read as a date; a date value is taken as it is, and numbers, booleans and nested
    // values count as missing.
    if (v.isDate())
        date = v.toDate();
    else if (v.isText())
        date = S::toDate(v);
    if (!date)
        return key;
    key.present = true;
    key.micros = date->micros;
    return key;
}

/// -1, 0 or 1 for two present keys of one kind.
int compareValues(const SortKey& a, const SortKey& b, Sort::Kind kind, const QString& texts) {
    switch (kind) {
    case Sort::Kind::Number:
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    case Sort::Kind::Date:
        return a.micros < b.micros ? -1 : (b.micros < a.micros ? 1 : 0);
    case Sort::Kind::Text:
        break;
    }
    const QStringView all(texts);
    const int c = all.mid(a.offset, a.length).compare(all.mid(b.offset, b.length), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

Sort::Sort(WidgetModel* parent, const Value& ascending, const Value& field, const Value& type,
           const QString& id, const Value& casesensitive)
    : TransformModel(parent, id)
    , m_field(S::toStr(field))
    , m_ascending(S::toBool(ascending))
    , m_casesensitive(S::toBool(casesensitive)) {
    setType(type);
}

WidgetModel::Ptr Sort::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("sort.Model"), [&]() -> Ptr {
        const pugi::xml_node node = element.node();
        const auto read = [&](const char* name) { return Value(Xml::get(node, QLatin1String(name))); };
        auto model = std::make_shared<Sort>(parent, read("ascending"), read("field"), read("type"),
                                            Xml::get(node, QStringLiteral("id")).value_or(QString()),
                                            read("casesensitive"));
        model->deserialize(element);
        return model;
    });
}

void Sort::setType(const Value& type) {
    const std::optional<QString> text = S::toStr(type);
    m_type = Kind::Text;
    if (!text || text->isEmpty())
        return;
    const QString t = text->trimmed().toLower();
    if (t == QLatin1String("date") || t == QLatin1String("datetime") || t == QLatin1String("time"))
        m_type = Kind::Date;
    else if (t == QLatin1String("numeric") || t == QLatin1String("integer") || t == QLatin1String("real"))
        m_type = Kind::Number;
}

QCoro::Task<> Sort::apply(Data rows) {
    if (enabled() && !rows.isEmpty())
        sortRows(rows);
    co_return;
}

void Sort::sortRows(Data& rows) const {
    const qsizetype n = rows.length();
    if (n < 2)
        return;
    // The path is parsed once; no field reads no value from any row.
    std::optional<DotNotation> path;
    if (m_field)
        path = m_fieldIsKey ? DotNotation::ofKey(*m_field) : DotNotation::fromString(*m_field);
    const bool caseSensitive = m_casesensitive == true;
    // Keys and row positions sort together, so comparisons read neighbouring memory.
    std::vector<SortKey> keys;
    keys.reserve(size_t(n));
    QString texts;
    if (m_type == Kind::Text)
        texts.reserve(n * 16);
    for (qsizetype i = 0; i < n; ++i) {
        const Value v = path ? Data::readValue(rows[i], *path) : Value();
        switch (m_type) {
        case Kind::Text:
            keys.push_back(textKey(v, caseSensitive, texts));
            break;
        case Kind::Number:
            keys.push_back(numberKey(v));
            break;
        case Kind::Date:
            keys.push_back(dateKey(v));
            break;
        }
        keys.back().index = i;
    }

    const bool ascending = m_ascending.value_or(true);
    // Rows without a number come last either way; rows without a text or date come last ascending and
    // first descending.
    const bool missingLast = ascending || m_type == Kind::Number;
    const Kind kind = m_type;
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (!a.present || !b.present) {
            if (a.present == b.present)
                return false;
            return missingLast ? a.present : !a.present;
        }
        const int c = compareValues(a, b, kind, texts);
        return ascending ? c < 0 : c > 0;
    });

    ValueList sorted;
    sorted.reserve(size_t(n));
    for (const SortKey& key : keys)
        sorted.push_back(std::move(rows[key.index]));
    *rows.list() = std::move(sorted);
}

} // namespace vyn
