#pragma once

#include <QHash>

#include <memory>
#include <vector>

namespace vyn {

/// An ordered list of weak references without duplicates. Adding, finding and removing take
/// constant time, so lists of thousands of waiting or bound observables never cost a quadratic pass.
template <class T> class WeakList {
public:
    /// Appends `item` unless it is already listed; false when it was.
    bool add(const std::shared_ptr<T>& item) {
        const T* p = item.get();
        const auto it = m_index.constFind(p);
        if (it != m_index.constEnd()) {
            std::weak_ptr<T>& slot = m_items[size_t(*it)];
            if (slot.lock().get() == p)
                return false;
            // A dead object's slot whose address was reused: forget it.
            slot.reset();
            --m_live;
        }
        m_index.insert(p, qsizetype(m_items.size()));
        m_items.push_back(item);
        ++m_live;
        return true;
    }

    /// Removes `item` when listed; false when it was not.
    bool remove(const T* item) {
        const auto it = m_index.constFind(item);
        if (it == m_index.constEnd())
            return false;
        m_items[size_t(*it)].reset();
        m_index.erase(it);
        --m_live;
        if (m_live == 0) {
            clear();
        } else if (qsizetype(m_items.size()) > 2 * m_live + 8) {
            compact();
        }
        return true;
    }

    bool contains(const T* item) const {
        const auto it = m_index.constFind(item);
        return it != m_index.constEnd() && m_items[size_t(*it)].lock().get() == item;
    }

    /// The live items in order.
    std::vector<std::shared_ptr<T>> items() const {
        std::vector<std::shared_ptr<T>> result;
        result.reserve(size_t(m_live));
        for (const auto& w : m_items)
            if (auto p = w.lock())
                result.push_back(std::move(p));
        return result;
    }

    /// True when nothing is listed (entries of objects that died may still count until removed).
    bool isEmpty() const { return m_live == 0; }
    qsizetype count() const { return m_live; }

    void clear() {
        m_items.clear();
        m_index.clear();
        m_live = 0;
    }

private:
    void compact() {
        std::vector<std::weak_ptr<T>> kept;
        kept.reserve(size_t(m_live));
        m_index.clear();
        for (auto& w : m_items) {
            if (auto p = w.lock()) {
                m_index.insert(p.get(), qsizetype(kept.size()));
                kept.push_back(std::move(w));
            }
        }
        m_items = std::move(kept);
        m_live = qsizetype(m_items.size());
    }

    std::vector<std::weak_ptr<T>> m_items; // removed entries are reset in place
    QHash<const T*, qsizetype> m_index;
    qsizetype m_live = 0;
};

} // namespace vyn
