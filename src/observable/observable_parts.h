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

/// The source each binding of an observable resolved to, by binding position. Most bound values have
/// one binding: its source is kept in place, so a recomputation reads it without reaching another
/// allocation.
class BindingSources {
public:
    using Slot = std::weak_ptr<Observable>;

    size_t size() const { return m_size; }
    /// Makes `size` slots, none resolved.
    void reset(size_t size) {
        m_first.reset();
        m_more.assign(size > 1 ? size - 1 : 0, Slot());
        m_size = size;
    }
    Slot& operator[](size_t i) { return i == 0 ? m_first : m_more[i - 1]; }
    const Slot& operator[](size_t i) const { return i == 0 ? m_first : m_more[i - 1]; }
    template <class F> void forEach(const F& f) {
        if (m_size > 0)
            f(m_first);
        for (Slot& slot : m_more)
            f(slot);
    }

private:
    Slot m_first;
    std::vector<Slot> m_more;
    size_t m_size = 0;
};

/// What an observable computes its value with: made only for one bound, evaluated, read through a
/// getter or written through a setter, or listened to by another (a two-way partner).
struct Observable::Links {
    // What every recomputation reads comes first, together.
    /// The template that recomputation fills in, or the expression it evaluates.
    QString signature;
    QList<Binding> bindings;
    BindingSources bindingSources;
    Setter setter;
    Getter getter;
    /// The observables this one listens to.
    WeakList<Observable> sources;
    std::weak_ptr<Observable> partner;
};

struct Observable::ListenerEntry {
    Listener listener;
    bool removed = false;
};

struct Observable::ListenerSet {
    /// What a set of more than one listener needs.
    struct More {
        std::vector<std::shared_ptr<ListenerEntry>> entries;
        // Built once the list grows past a few listeners; most observables have one or two, which a
        // scan finds faster than a hash is made.
        QHash<QPair<quintptr, quintptr>, ListenerEntry*> index;
        /// Removed entries still in `entries`.
        qint32 removed = 0;
        bool indexed = false;
    };

    // Most observables have one listener, their model's: it lives here, and what more listeners need
    // is made when a second one comes (every attribute of every element has a set). The slot is never
    // reused once that listener goes, so the order of registration holds.
    ListenerEntry first;
    std::unique_ptr<More> more;
    qint32 live = 0;
    bool hasFirst = false;

    bool indexed() const { return more && more->indexed; }
    /// The entries in the order of registration, removed ones included.
    size_t size() const { return (hasFirst ? 1 : 0) + (more ? more->entries.size() : 0); }
    template <class F> void forEach(const F& f) const {
        if (hasFirst)
            f(const_cast<ListenerEntry*>(&first));
        if (more)
            for (const auto& e : more->entries)
                f(e.get());
    }

    ListenerEntry* find(const Listener& listener) const;
    void add(const Listener& listener);
    void forget(ListenerEntry* entry);
};

} // namespace vyn
