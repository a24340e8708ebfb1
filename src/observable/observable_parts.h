#pragma once

// The parts of an observable that only the observables' own sources reach: what computing a value
// from bindings needs, and the bookkeeping of listeners. Kept out of observable.h so that changing them
// rebuilds only these sources.

#include "observable/observable.h"
#include "observable/weak_list.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace vyn {

/// What an observable computes its value with: made only for one bound, evaluated, read through a
/// getter or written through a setter, or listened to by another (a two-way partner).
struct Observable::Links {
    Getter getter;
    Setter setter;
    /// The template that recomputation fills in, or the expression it evaluates.
    QString signature;
    QList<Binding> bindings;
    /// The observables this one listens to.
    WeakList<Observable> sources;
    /// The source each binding resolved to, by binding position.
    std::vector<std::weak_ptr<Observable>> bindingSources;
    std::weak_ptr<Observable> partner;
};

struct Observable::ListenerEntry {
    Listener listener;
    bool removed = false;
};

struct Observable::ListenerSet {
    // Most observables have one listener, their model's: it lives here, not in an entry of its own.
    // The slot is never reused once that listener goes, so the order of registration holds.
    ListenerEntry first;
    std::vector<std::shared_ptr<ListenerEntry>> more;
    // Built once the list grows past a few listeners; most observables have one or two, which a scan
    // finds faster than a hash is made.
    QHash<QPair<quintptr, quintptr>, ListenerEntry*> index;
    // Counts and flags last, packed: every attribute of every element has a set.
    qint32 live = 0;
    /// Removed entries still in `more`.
    qint32 removed = 0;
    bool hasFirst = false;
    bool indexed = false;

    /// The entries in the order of registration, removed ones included.
    size_t size() const { return (hasFirst ? 1 : 0) + more.size(); }
    template <class F> void forEach(const F& f) const {
        if (hasFirst)
            f(const_cast<ListenerEntry*>(&first));
        for (const auto& e : more)
            f(e.get());
    }

    ListenerEntry* find(const Listener& listener) const;
    void add(const Listener& listener);
    void forget(ListenerEntry* entry);
};

} // namespace vyn
