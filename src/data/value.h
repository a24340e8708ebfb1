#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace vyn {

class Value;
class ValueMap;
using ValueList = std::vector<Value>;
using ListPtr = std::shared_ptr<ValueList>;
using MapPtr = std::shared_ptr<ValueMap>;

/// A point in time with microsecond resolution; `utc` marks a UTC date-time, otherwise it is local.
struct DateTime {
    qint64 micros = 0; ///< microseconds since 1970-01-01T00:00:00Z
    bool utc = false;

    bool operator==(const DateTime& o) const { return micros == o.micros && utc == o.utc; }
    bool isBefore(const DateTime& o) const { return micros < o.micros; }
};

/// A callable value: built-in and extra expression functions, event functions.
/// Arity is checked by the caller: between `minArgs` and `maxArgs` (-1: any number) positional arguments.
struct Function {
    QString name;
    int minArgs = 0;
    int maxArgs = -1;
    std::function<Value(const ValueList&)> call;

    bool accepts(int count) const { return count >= minArgs && (maxArgs < 0 || count <= maxArgs); }
};
using FunctionPtr = std::shared_ptr<const Function>;

/// Base of the few opaque kinds a value can carry (a model, a pending task, an enumerated value, ...).
/// Subclasses are recovered with `Value::object<T>()`.
class Object {
public:
    virtual ~Object() = default;
    /// The object's text form (what `S.toStr` gives).
    virtual QString toText() const = 0;
    /// Equality of two objects; identity unless a subclass knows better.
    virtual bool equals(const Object& other) const { return this == &other; }
};
using ObjectPtr = std::shared_ptr<Object>;

/// The one dynamic value of the system. Lists and maps are shared: copying a `Value` that holds one
/// copies the reference, as rows are shared between a data source and its widgets.
class Value {
public:
    enum class Kind { None, Bool, Int, Double, Text, List, Map, Date, Func, Obj };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b)
        : m_v(b) {}
    Value(int i)
        : m_v(qint64(i)) {}
    Value(qint64 i)
        : m_v(i) {}
    Value(long i)
        : m_v(qint64(i)) {}
    Value(unsigned i)
        : m_v(qint64(i)) {}
    Value(double d)
        : m_v(d) {}
    Value(const QString& s)
        : m_v(s) {}
    Value(QString&& s)
        : m_v(std::move(s)) {}
    Value(const char* s)
        : m_v(QString::fromUtf8(s)) {}
    Value(QLatin1StringView s)
        : m_v(QString(s)) {}
    Value(ListPtr l)
        : m_v(l ? Storage(std::move(l)) : Storage()) {}
    Value(MapPtr m)
        : m_v(m ? Storage(std::move(m)) : Storage()) {}
    Value(DateTime d)
        : m_v(d) {}
    Value(FunctionPtr f)
        : m_v(f ? Storage(std::move(f)) : Storage()) {}
    Value(ObjectPtr o)
        : m_v(o ? Storage(std::move(o)) : Storage()) {}
    template <typename T>
    requires std::is_base_of_v<Object, T> Value(std::shared_ptr<T> o)
        : Value(ObjectPtr(std::move(o))) {}
    template <typename T>
    Value(std::optional<T> o)
        : Value(o ? Value(*o) : Value()) {}

    /// A new list value holding copies of `items`.
    static Value list(ValueList items = {});
    static Value list(std::initializer_list<Value> items) { return list(ValueList(items)); }
    /// A new, empty map value.
    static Value map();
    static Value map(std::initializer_list<std::pair<QString, Value>> entries);

    Kind kind() const { return Kind(m_v.index()); }
    bool isNone() const { return m_v.index() == 0; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return kind() == Kind::Text; }
    bool isList() const { return kind() == Kind::List; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isFunction() const { return kind() == Kind::Func; }
    bool isObject() const { return kind() == Kind::Obj; }
    explicit operator bool() const = delete;

    // Unchecked accessors: call only after testing the kind.
    bool toBool() const { return std::get<bool>(m_v); }
    qint64 toInt() const { return std::get<qint64>(m_v); }
    double toDouble() const { return std::get<double>(m_v); }
    /// An integer or real as a double.
    double toNumber() const { return isInt() ? double(toInt()) : toDouble(); }
    const QString& toText() const { return std::get<QString>(m_v); }
    const ListPtr& listPtr() const { return std::get<ListPtr>(m_v); }
    const MapPtr& mapPtr() const { return std::get<MapPtr>(m_v); }
    ValueList& asList() const { return *std::get<ListPtr>(m_v); }
    ValueMap& asMap() const { return *std::get<MapPtr>(m_v); }
    DateTime toDate() const { return std::get<DateTime>(m_v); }
    const FunctionPtr& function() const { return std::get<FunctionPtr>(m_v); }
    const ObjectPtr& objectPtr() const { return std::get<ObjectPtr>(m_v); }

    /// The held object as `T`, or null when this is no object of that type.
    template <typename T> std::shared_ptr<T> object() const {
        return isObject() ? std::dynamic_pointer_cast<T>(objectPtr()) : nullptr;
    }

    /// Checked accessors: the value when it has that kind, else nothing.
    std::optional<QString> text() const { return isText() ? std::optional(toText()) : std::nullopt; }

    /// The system's equality: scalars by value (an integer equals a real of the same value), lists,
    /// maps and functions by identity, date-times by instant and zone, objects by `Object::equals`.
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    /// Structural equality: lists and maps compared element by element.
    bool deepEquals(const Value& o) const;

    /// A copy in which every list and map is copied, recursively; other values are shared.
    Value deepCopy() const;

    static const char* kindName(Kind k);

private:
    using Storage = std::variant<std::monostate, bool, qint64, double, QString, ListPtr, MapPtr, DateTime,
                                 FunctionPtr, ObjectPtr>;
    Storage m_v;
};

/// A map from text to value that keeps its entries in insertion order.
///
/// Keys and values are held apart: the keys in an implicitly shared list, so maps built alike (the
/// rows of one document) hold one list of keys between them, and a map that adds or removes a key
/// gets a list of its own first.
class ValueMap {
public:
    /// One entry, as seen through the map: valid until the map changes.
    struct Entry {
        const QString& first;
        const Value& second;
    };

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        Entry operator*() const { return m_map->at(m_i); }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++m_i;
            return was;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        friend class ValueMap;
        const_iterator(const ValueMap* map, qsizetype i)
            : m_map(map)
            , m_i(i) {}
        const ValueMap* m_map = nullptr;
        qsizetype m_i = 0;
    };

    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);
    /// A map of `keys` (unique; the list is shared, not copied) and one value per key, in order.
    ValueMap(QList<QString> keys, std::vector<Value> values);
    ValueMap(const ValueMap& o)
        : m_keys(o.m_keys)
        , m_values(o.m_values) {}
    ValueMap& operator=(const ValueMap& o);
    ValueMap(ValueMap&&) noexcept = default;
    ValueMap& operator=(ValueMap&&) noexcept = default;

    qsizetype size() const { return qsizetype(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    void reserve(qsizetype n);
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    /// The entry's position, or -1.
    qsizetype indexOf(const QString& key) const;
    /// The entry, or no value when the key is absent.
    Value value(const QString& key) const;
    /// A pointer to the entry, or null when the key is absent.
    const Value* find(const QString& key) const;
    Value* find(const QString& key);
    /// Sets the entry; a new key goes to the end, an existing key keeps its place.
    void insert(const QString& key, Value v);
    /// Appends an entry whose key the caller knows to be absent (bulk building, no lookup).
    void appendNew(const QString& key, Value v);
    /// The entry, added as no value at the end when the key is absent.
    Value& operator[](const QString& key);
    bool remove(const QString& key);
    void clear();

    /// The keys in order; the list shares the map's (a map made from it shares them too).
    QStringList keys() const { return m_keys; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    Entry at(qsizetype i) const { return {m_keys.at(i), m_values[size_t(i)]}; }
    /// The values in the order of the keys: valid until the map changes.
    std::span<const Value> values() const { return m_values; }

private:
    void reindex() const;
    void added(const QString& key);

    QList<QString> m_keys;
    std::vector<Value> m_values;
    // Built only for larger maps; most rows have a handful of keys, where a scan is faster.
    mutable std::unique_ptr<QHash<QString, qsizetype>> m_index;
    static constexpr qsizetype kIndexThreshold = 12;
};

} // namespace vyn
