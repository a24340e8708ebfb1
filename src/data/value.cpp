/*
 * Implements equality, copying and kind names for Value, and the insertion-ordered map behind map
 * values. ValueMap keeps keys and values in two parallel arrays matched by position, and lookups,
 * inserts and removals find their entry through indexOf. Small maps are scanned; from
 * kIndexThreshold entries on, a hash from key to position is built on demand. Changes that move or
 * replace entries drop that hash, and the next lookup rebuilds it.
 */
#include "data/value.h"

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

// Lists and maps compare by identity: two separate lists holding the same items are unequal here,
// and deepEquals is the one that looks inside.
bool Value::operator==(const Value& o) const {
    const Kind a = kind();
    const Kind b = o.kind();
    if (a != b) {
        // Numbers of different kinds still compare by value, so Int 1 equals Double 1.0.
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

// Key order does not matter for maps: {a:1, b:2} equals {b:2, a:1}. With equal sizes and distinct
// keys, finding each key of one map in the other is enough.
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
        // The copy shares the key list; only the values are copied.
        const ValueMap& map = asMap();
        std::vector<Value> values;
        values.reserve(size_t(map.size()));
        for (const auto& [k, v] : map)
            values.push_back(v.deepCopy());
        // The key list is copy-on-write, so adding a key to the copy later detaches its list and
        // leaves the original's alone.
        return Value(std::make_shared<ValueMap>(map.keys(), std::move(values)));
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

// Goes through insert, so a repeated key keeps its first place and takes the last value: a:1, b:2,
// a:3 gives a:3, b:2.
ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries) {
    for (const auto& [k, v] : entries)
        insert(k, v);
}

// The caller must pass distinct keys, one per value in the same order; only the count is checked,
// and only in builds with assertions.
ValueMap::ValueMap(QList<QString> keys, std::vector<Value> values)
    : m_keys(std::move(keys))
    , m_values(std::move(values)) {
    Q_ASSERT(m_keys.size() == size());
}

ValueMap& ValueMap::operator=(const ValueMap& o) {
    if (this != &o) {
        m_keys = o.m_keys;
        m_values = o.m_values;
        // The old hash holds positions of the replaced keys.
        m_index.reset();
    }
    return *this;
}

void ValueMap::reserve(qsizetype n) {
    m_keys.reserve(n);
    m_values.reserve(size_t(n));
}

// Const because the hash is only a cache, which means a const lookup on a large map may write to
// it.
void ValueMap::reindex() const {
    if (size() < kIndexThreshold) {
        m_index.reset();
        return;
    }
    m_index = std::make_unique<QHash<QString, qsizetype>>();
    m_index->reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        m_index->insert(m_keys.at(i), i);
}

qsizetype ValueMap::indexOf(const QString& key) const {
    if (size() >= kIndexThreshold) {
        if (!m_index)
            reindex();
        return m_index->value(key, -1);
    }
    const QString* keys = m_keys.constData();
    for (qsizetype i = 0; i < size(); ++i)
        if (keys[i] == key)
            return i;
    return -1;
}

Value ValueMap::value(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? Value() : m_values[size_t(i)];
}

// The pointer refers into the value array, so adding or removing entries can invalidate it.
const Value* ValueMap::find(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_values[size_t(i)];
}

Value* ValueMap::find(const QString& key) {
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_values[size_t(i)];
}

void ValueMap::insert(const QString& key, Value v) {
    if (Value* existing = find(key)) {
        *existing = std::move(v);
        return;
    }
    appendNew(key, std::move(v));
}

// Call this after both arrays have grown, as the new entry's position is taken to be size() - 1.
void ValueMap::added(const QString& key) {
    if (m_index)
        m_index->insert(key, size() - 1);
    else if (size() >= kIndexThreshold)
        reindex();
}

// The key must not be present yet; callers look it up first.
void ValueMap::appendNew(const QString& key, Value v) {
    m_keys.append(key);
    m_values.push_back(std::move(v));
    added(key);
}

// A missing key is added with an empty value. The reference lasts only until the map next grows or
// shrinks.
Value& ValueMap::operator[](const QString& key) {
    const qsizetype i = indexOf(key);
    if (i >= 0)
        return m_values[size_t(i)];
    appendNew(key, Value());
    return m_values.back();
}

bool ValueMap::remove(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    m_keys.remove(i);
    m_values.erase(m_values.begin() + i);
    // Later entries have moved down by one (removing a from a, b, c puts b at 0), so the stored
    // positions no longer hold.
    m_index.reset();
    return true;
}

void ValueMap::clear() {
    m_keys.clear();
    m_values.clear();
    m_index.reset();
}

} // namespace vyn
