#pragma once

#include "helper/s.h"
#include "observable/observable.h"

namespace vyn {

/// How a data source merges arriving rows into its list.
enum class ListTypes { replace, lifo, fifo, append, prepend };

/// The enumerated value of `type` ("ListTypes.fifo" as text).
Value toValue(ListTypes type);
/// Every value of `ListTypes` as enumerated values, in declaration order (for `S::toEnum`).
const ValueList& listTypesValues();

/// Holds a list (rows of a data source, a selection). It notifies on every `set`, with no equality
/// test, and offers list operations over the held list.
class ListObservable final : public Observable {
public:
    ListObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<ListObservable> create(const QString& key, const Value& initial,
                                                  const Options& options = {});

    std::optional<Value> to(const Value& value) override;
    /// The held list, or no value when it is empty.
    Value get() const override;
    void set(const Value& value, bool notify = true) override;

    /// The held list itself.
    const ListPtr& items() const { return m_items; }
    qsizetype length() const { return qsizetype(m_items->size()); }
    /// Resizes the held list (new elements are no value) without notifying.
    void setLength(qsizetype length);
    /// The element at `index`, or no value outside the list.
    Value at(qsizetype index) const;
    /// Writes the element at `index` (nothing outside the list) and notifies.
    void setAt(qsizetype index, const Value& value);
    void add(const Value& value);
    /// Adds the elements one by one, notifying after each.
    void addAll(const ValueList& values);
    /// Removes the first equal element and notifies; true whether or not it was there.
    bool remove(const Value& value);
    void clear();

private:
    bool holdsRows() const;

    ListPtr m_items = std::make_shared<ValueList>();
};

} // namespace vyn
