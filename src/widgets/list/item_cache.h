#pragma once

#include "data/value.h"
#include "helper/s.h"
#include "widgets/widget/widget_model.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace vyn {

/// The items a list or a grid built, by index, with the selection rules they share. `Item` offers
/// `selected()` (optional flag), `setSelected(bool)`, `dirty()` and `data()`. Items written in the
/// template are the owner's children and the child tree disposes them; the cache disposes only the items
/// it built from rows.
template <class Item> class ItemCache {
public:
    using ItemPtr = std::shared_ptr<Item>;

    const std::map<int, ItemPtr>& items() const { return m_items; }
    Item* at(int index) const {
        const auto found = m_items.find(index);
        return found == m_items.end() ? nullptr : found->second.get();
    }
    void put(int index, const ItemPtr& item) { m_items[index] = item; }

    /// Empties the cache, disposing the items built from rows.
    void clear(const WidgetModel& owner) {
        std::map<int, ItemPtr> items;
        items.swap(m_items);
        for (const auto& [index, item] : items)
            if (owner.indexOfChild(item.get()) < 0)
                item->dispose();
    }

    /// Lets go of the items built from rows outside [first - margin, last + margin) unless dirty or
    /// selected.
    void retain(const WidgetModel& owner, int first, int last, int margin) {
        for (auto it = m_items.begin(); it != m_items.end();) {
            Item* item = it->second.get();
            const bool near = it->first >= first - margin && it->first < last + margin;
            if (near || item->dirty() || item->selected().value_or(false) || owner.indexOfChild(item) >= 0) {
                ++it;
                continue;
            }
            item->dispose();
            it = m_items.erase(it);
        }
    }

    /// The tap: `item` toggles and every other item is deselected; the owner's data becomes the row of
    /// the item now selected, or an empty row list when it was deselected. None deselects every item and
    /// leaves the data as it is.
    void tap(WidgetModel& owner, Item* item) {
        for (const auto& [index, cached] : std::map<int, ItemPtr>(m_items)) {
            if (cached.get() != item) {
                if (cached->selected().value_or(false))
                    cached->setSelected(false);
                continue;
            }
            const bool now = !cached->selected().value_or(false);
            cached->setSelected(now);
            owner.setData(now ? cached->data() : Value::list());
        }
    }

    /// The element methods `select`, `deselect` and `clear` (the name trimmed and lower-cased, the index
    /// the first argument, -1 when missing or no number); false for another name. `rows` is the number
    /// of rows, none without rows.
    bool execute(WidgetModel& owner, const QString& function, const Value& arguments,
                 std::optional<int> rows) {
        const QString name = function.trimmed().toLower();
        if (name == QLatin1String("clear")) {
            tap(owner, nullptr);
            return true;
        }
        if (name != QLatin1String("select") && name != QLatin1String("deselect"))
            return false;
        const Value first =
            arguments.isList() && !arguments.asList().empty() ? arguments.asList().front() : arguments;
        const qint64 index = S::toInt(first).value_or(-1);
        Item* item = index >= 0 && index < qint64(1) << 31 ? at(int(index)) : nullptr;
        if (!item)
            return true;
        const bool selected = item->selected().value_or(false);
        if (name == QLatin1String("select") && !selected)
            tap(owner, item);
        else if (name == QLatin1String("deselect") && selected && rows && index < *rows)
            tap(owner, item);
        return true;
    }

private:
    std::map<int, ItemPtr> m_items;
};

} // namespace vyn
