#pragma once

#include "data/value.h"
#include "helper/s.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/widget/widget_model.h"

#include <QString>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// An element found inside a list or a grid: the element, and the index of the cached item that holds
/// it (none for an element among the collection's other children).
struct CollectionElement {
    const WidgetModel* element = nullptr;
    std::optional<int> index;
};

/// The items a list or a grid built, by index, with the selection rules they share. `Item` offers
/// `selected()` (optional flag), `setSelected(bool)`, `setIndex(qint64)`, `dirty()` and `data()`. Items
/// written in the template are the owner's children and the child tree disposes them; the cache disposes
/// only the items it built from rows.
///
/// An item built from a row that is let go of while it holds nothing of its own (clean, unselected, and
/// without form fields, whose state would go with it) is kept spare: the next row that comes into view
/// takes it with its new row instead of building an item from the template again.
template <class Item> class ItemCache {
public:
    using ItemPtr = std::shared_ptr<Item>;
    static constexpr std::size_t kMaxSpareItems = 256;

    const std::map<int, ItemPtr>& items() const { return m_items; }
    Item* at(int index) const {
        const auto found = m_items.find(index);
        return found == m_items.end() ? nullptr : found->second.get();
    }
    void put(int index, const ItemPtr& item) { m_items[index] = item; }
    /// How many items are kept spare.
    std::size_t spareCount() const { return m_spare.size(); }

    /// The item of row `index` showing `row`: a spare item (`preferred`, the item the asking view
    /// showed, when it is spare) given the row, else the item `build` makes (null when it fails). The
    /// item gets `index` and is cached; a selected one publishes its row as the owner's data after the
    /// current frame.
    template <class Build>
    ItemPtr itemForRow(WidgetModel& owner, int index, const Value& row, const WidgetModel* preferred,
                       Build build) {
        ItemPtr item;
        if (!m_spare.empty()) {
            auto spare = std::find_if(m_spare.begin(), m_spare.end(),
                                      [preferred](const ItemPtr& s) { return s.get() == preferred; });
            if (spare == m_spare.end())
                spare = std::prev(m_spare.end());
            item = *spare;
            m_spare.erase(spare);
            item->setData(row);
        } else {
            item = build();
            if (!item)
                return nullptr;
        }
        place(owner, index, item);
        return item;
    }

    /// Caches `item` as the item of row `index`; a selected one publishes its row as the owner's data
    /// after the current frame.
    void place(WidgetModel& owner, int index, const ItemPtr& item) {
        item->setIndex(index);
        if (item->selected().value_or(false))
            publishLater(owner, item);
        m_items[index] = item;
    }

    /// Empties the cache, disposing the items built from rows and the spare ones.
    void clear(const WidgetModel& owner) {
        std::map<int, ItemPtr> items;
        items.swap(m_items);
        std::vector<ItemPtr> spare;
        spare.swap(m_spare);
        for (const auto& [index, item] : items)
            if (owner.indexOfChild(item.get()) < 0)
                item->dispose();
        for (const ItemPtr& item : spare)
            item->dispose();
    }

    /// Lets go of the items built from rows outside [first - margin, last + margin) unless dirty,
    /// selected or holding an answer their record does not keep.
    void retain(const WidgetModel& owner, int first, int last, int margin) {
        for (auto it = m_items.begin(); it != m_items.end();) {
            Item* item = it->second.get();
            const bool near = it->first >= first - margin && it->first < last + margin;
            if (near || item->dirty() || item->selected().value_or(false) || owner.indexOfChild(item) >= 0 ||
                holdsUnkeptAnswers(*item)) {
                ++it;
                continue;
            }
            if (holdsNothing(*item) && m_spare.size() < kMaxSpareItems)
                m_spare.push_back(it->second);
            else
                item->dispose();
            it = m_items.erase(it);
        }
    }

    /// The element `id` inside the owner: a cached item or one of its descendants, else one of the
    /// owner's other children (items not) or their descendants; none when the owner holds no such element.
    CollectionElement find(const WidgetModel& owner, const QString& id) const {
        for (const auto& [index, item] : m_items) {
            const WidgetModel* found =
                item->id() == id ? item.get() : item->findDescendantOfExactType(nullptr, id);
            if (found)
                return {found, index};
        }
        for (const WidgetModel::Ptr& child : owner.children()) {
            if (WidgetModel::isExactly<Item>(child.get()))
                continue;
            const WidgetModel* found =
                child->id() == id ? child.get() : child->findDescendantOfExactType(nullptr, id);
            if (found)
                return {found, std::nullopt};
        }
        return {};
    }

    /// The tap: `item` toggles and every other item is deselected; the owner's data becomes the row of
    /// the item now selected, or an empty row list when it was deselected. None deselects every item and
    /// leaves the data as it is.
    void tap(WidgetModel& owner, Item* item) {
        for (const auto& [index, cached] : std::map<int, ItemPtr>(m_items)) {
            if (cached.get() != item) {
                // Every other item reads false, also one that never held a selection.
                if (cached->selected() != std::optional<bool>(false))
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
    /// An answer its record does not keep would be lost with the item.
    static bool holdsUnkeptAnswers(const Item& item) {
        if constexpr (requires { item.holdsAnswers(); })
            return item.holdsAnswers();
        else if constexpr (requires { item.fields(); })
            return subform::holdsAnswersOutsideRecord(item, item.fields());
        return false;
    }
    static bool holdsNothing(const Item& item) {
        if constexpr (requires { item.fields(); })
            return item.fields().empty();
        return true;
    }

    static void publishLater(WidgetModel& owner, const ItemPtr& item) {
        const std::weak_ptr<WidgetModel> self = owner.weak_from_this();
        const std::weak_ptr<Item> built = item;
        QTimer::singleShot(0, [self, built] {
            const auto collection = self.lock();
            const auto shown = built.lock();
            if (collection && shown && !collection->isDisposed() && !shown->isDisposed())
                collection->setData(shown->data());
        });
    }

    std::map<int, ItemPtr> m_items;
    std::vector<ItemPtr> m_spare;
};

} // namespace vyn
