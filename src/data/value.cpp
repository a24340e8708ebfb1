#include "data/value.h"

#include <QStringList>

namespace vyn {

Value Value::list(ValueList items) {
    return Value(std::make_shared<ValueList>(std::move(items)));
}

Value Value::map() {
    return Value(std::make_shared<ValueMap>());
}

Value Value::map(std::initializer_list<std::pair<QString, Value>> entries) {
    return Value(std::make_shared<ValueMap>(entries));
}

bool Value::operator==(const Value& o) const {
    const Kind a = kind();
    const Kind b = o.kind();
    if (a != b) {
        if (isNumber() && o.isNumber())
            return toNumber() == o.toNumber();
        return false;
    }
    switch (a) {
    case Kind::None:
        return true;
    case Kind::Bool:
        return toBool() == o.toBool();
    case Kind::Int:
        return toInt() == o.toInt();
    case Kind::Double:
        return toDouble() == o.toDouble();
    case Kind::Text:
        return toText() == o.toText();
    case Kind::List:
        return listPtr() == o.listPtr();
    case Kind::Map:
        return mapPtr() == o.mapPtr();
    case Kind::Date:
        return toDate() == o.toDate();
    case Kind::Func:
        return function() == o.function();
    case Kind::Obj:
        return objectPtr() == o.objectPtr() || objectPtr()->equals(*o.objectPtr());
    }
    return false;
}

bool Value::deepEquals(const Value& o) const {
    if (isList() && o.isList()) {
        const ValueList& x = asList();
        const ValueList& y = o.asList();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!x[i].deepEquals(y[i]))
                return false;
        return true;
    }
    if (isMap() && o.isMap()) {
        const ValueMap& x = asMap();
        const ValueMap& y = o.asMap();
        if (x.size() != y.size())
            return false;
        for (const auto& [k, v] : x) {
            const Value* other = y.find(k);
            if (!other || !v.deepEquals(*other))
                return false;
        }
        return true;
    }
    return *this == o;
}

Value Value::deepCopy() const {
    if (isList()) {
        auto copy = std::make_shared<ValueList>();
        copy->reserve(asList().size());
        for (const Value& v : asList())
            copy->push_back(v.deepCopy());
        return Value(copy);
    }
    if (isMap()) {
        // The keys of a map are unique already: they are appended without a lookup.
        auto copy = std::make_shared<ValueMap>();
        copy->reserve(asMap().size());
        for (const auto& [k, v] : asMap())
            copy->appendNew(k, v.deepCopy());
        return Value(copy);
    }
    return *this;
}

const char* Value::kindName(Kind k) {
    switch (k) {
    case Kind::None:
        return "none";
    case Kind::Bool:
        return "bool";
    case Kind::Int:
        return "int";
    case Kind::Double:
        return "double";
    case Kind::Text:
        return "text";
    case Kind::List:
        return "list";
    case Kind::Map:
        return "map";
    case Kind::Date:
        return "date";
    case Kind::Func:
        return "function";
    case Kind::Obj:
        return "object";
    }
    return "?";
}

ValueMap::ValueMap(std::initializer_list<Entry> entries) {
    for (const auto& [k, v] : entries)
        insert(k, v);
}

ValueMap& ValueMap::operator=(const ValueMap& o) {
    if (this != &o) {
        m_entries = o.m_entries;
        m_index.reset();
    }
    return *this;
}

void ValueMap::reindex() const {
    if (size() < kIndexThreshold) {
        m_index.reset();
        return;
    }
    m_index = std::make_unique<QHash<QString, qsizetype>>();
    m_index->reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        m_index->insert(m_entries[size_t(i)].first, i);
}

qsizetype ValueMap::indexOf(const QString& key) const {
    if (size() >= kIndexThreshold) {
        if (!m_index)
            reindex();
        return m_index->value(key, -1);
    }
    for (qsizetype i = 0; i < size(); ++i)
        if (m_entries[size_t(i)].first == key)
            return i;
    return -1;
}

Value ValueMap::value(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? Value() : m_entries[size_t(i)].second;
}

const Value* ValueMap::find(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[size_t(i)].second;
}

Value* ValueMap::find(const QString& key) {
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[size_t(i)].second;
}

void ValueMap::insert(const QString& key, Value v) {
    if (Value* existing = find(key)) {
        *existing = std::move(v);
        return;
    }
    (*this)[key] = std::move(v);
}

void ValueMap::appendNew(const QString& key, Value v) {
    m_entries.emplace_back(key, std::move(v));
    if (m_index)
        m_index->insert(key, size() - 1);
    else if (size() >= kIndexThreshold)
        reindex();
}

Value& ValueMap::operator[](const QString& key) {
    const qsizetype i = indexOf(key);
    if (i >= 0)
        return m_entries[size_t(i)].second;
    m_entries.emplace_back(key, Value());
    if (m_index)
        m_index->insert(key, size() - 1);
    else if (size() >= kIndexThreshold)
        reindex();
    return m_entries.back().second;
}

bool ValueMap::remove(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    m_index.reset();
    return true;
}

void ValueMap::clear() {
    m_entries.clear();
    m_index.reset();
}

QStringList ValueMap::keys() const {
    QStringList out;
    out.reserve(size());
    for (const auto& e : m_entries)
        out.append(e.first);
    return out;
}

} // namespace vyn
