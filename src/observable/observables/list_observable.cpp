/*
 * Keeps a list behind a shared pointer and tells listeners when it changes. `set` runs the setter,
 * then decides by the kind of value whether to empty the list, replace it, refill it from
 * comma-separated text or write a field into its rows; it ends by storing the held list and
 * notifying. The element operations edit the held list in place, without the setter, and notify
 * when done, which `setLength` does not.
 */
#include "observable/observables/list_observable.h"

#include <algorithm>

namespace vyn {

Value toValue(ListTypes type) {
    // The enumerator's number is the index, so the names in `listTypesValues` must follow the
    // declaration order: `fifo` is 2 and has to be the third name.
    return listTypesValues()[size_t(type)];
}

const ValueList& listTypesValues() {
    static const ValueList values = [] {
        ValueList v;
        for (const char* name : {"replace", "lifo", "fifo", "append", "prepend"})
            v.push_back(EnumValue::make(QStringLiteral("ListTypes"), QLatin1String(name)));
        return v;
    }();
    return values;
}

std::shared_ptr<ListObservable> ListObservable::create(const QString& key, const Value& initial,
                                                       const Options& options) {
    return make<ListObservable>(key, initial, options);
}

std::optional<Value> ListObservable::to(const Value& value) {
    if (value.isList()) {
        m_items = value.listPtr();
        return value;
    }
    m_items = std::make_shared<ValueList>();
    if (!value.isNone())
        m_items->push_back(value);
    return Value();
}

Value ListObservable::get() const {
    return m_items->empty() ? Value() : Value(m_items);
}

bool ListObservable::holdsRows() const {
    // `all_of` is true for an empty range. Without the emptiness test, text set on an empty list
    // would count as a selection over rows and be written into none of them.
    return !m_items->empty() &&
           std::all_of(m_items->begin(), m_items->end(), [](const Value& v) { return v.isMap(); });
}

void ListObservable::set(const Value& given, bool) {
    const Value value = setter() ? setter()(given) : given;
    if (value.isNone()) {
        m_items->clear();
    } else if (value.isMap()) {
        // A new list, unless no one but this observable holds the current one (its stored value is
        // the other holder): then nobody can tell the list was refilled rather than replaced.
        if (m_items.use_count() == 2 && storedValue().isList() && storedValue().listPtr() == m_items) {
            m_items->assign(1, value);
        } else {
            m_items = std::make_shared<ValueList>(ValueList{value});
        }
    } else if (value.isList()) {
        // Takes the given list itself rather than a copy, so later edits made here show in it too.
        m_items = value.listPtr();
    } else if (!holdsRows()) {
        // A value that is neither text, map, list nor none leaves a list without rows as it was,
        // and nobody is notified.
        if (!value.isText())
            return;
        m_items->clear();
        // Pieces are trimmed and blank ones dropped: "a, b,,c" gives the three elements "a", "b"
        // and "c".
        for (const QString& piece : value.toText().split(QLatin1Char(','))) {
            const QString item = piece.trimmed();
            if (!item.isEmpty())
                m_items->push_back(item);
        }
    } else {
        // A selection over rows: the key's property names the field every row receives.
        const auto binding = Binding::fromString(key());
        // A key that does not read as a binding falls back to the field "value".
        const QString field = binding ? binding->property() : QStringLiteral("value");
        const Value text = Value(S::toStr(value));
        for (Value& row : *m_items)
            row.asMap().insert(field, text);
    }
    // The stored value follows the held list, so reading `value` never brings back an older list.
    storeValue(Value(m_items));
    notifyListeners();
}

void ListObservable::setLength(qsizetype length) {
    // A negative length cast to `size_t` would become a huge size, so it is raised to 0 first.
    m_items->resize(size_t(std::max<qsizetype>(0, length)));
}

Value ListObservable::at(qsizetype index) const {
    return index >= 0 && index < length() ? (*m_items)[size_t(index)] : Value();
}

void ListObservable::setAt(qsizetype index, const Value& value) {
    if (index < 0 || index >= length())
        return;
    (*m_items)[size_t(index)] = value;
    notifyListeners();
}

void ListObservable::add(const Value& value) {
    m_items->push_back(value);
    notifyListeners();
}

void ListObservable::addAll(const ValueList& values) {
    for (const Value& v : values)
        add(v);
}

bool ListObservable::remove(const Value& value) {
    const auto it = std::find(m_items->begin(), m_items->end(), value);
    // `erase` must not be given `end()`, so a missing value skips it.
    if (it != m_items->end())
        m_items->erase(it);
    notifyListeners();
    return true;
}

void ListObservable::clear() {
    m_items->clear();
    notifyListeners();
}

} // namespace vyn
