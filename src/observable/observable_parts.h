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
    std::vector<std::shared_ptr<ListenerEntry>> entries;
    // Built once the list grows past a few listeners; most observables have one or two, which a scan
    // finds faster than a hash is made.
    QHash<QPair<quintptr, quintptr>, ListenerEntry*> index;
    bool indexed = false;
    qsizetype live = 0;
    qsizetype removed = 0;

    ListenerEntry* find(const Listener& listener) const;
    void add(std::shared_ptr<ListenerEntry> entry);
    void forget(ListenerEntry* entry);
};

} // namespace vyn
