#pragma once

#include "data/data.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/field/slot_values.h"
#include "widgets/list/item_cache.h"
#include "widgets/widget/paced_rows.h"
#include "widgets/widget/widget_runtime.h"
#include "widgets/widget/xml_element.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// What a list and a grid share: a run of items, either the ITEM elements of the template or, with a data
/// source, one per row built from the first ITEM (the prototype) when the row is first asked for; the
/// attributes that say how the run scrolls; the selection with its element methods; pulling to refresh.
/// `Item` is the item model: it has `fromXml(parent, element, row)` and what `ItemCache` asks of it.
///
/// Items built from rows are cached by row index; the view tells the collection which rows it shows, and
/// items far from them that hold nothing of their own are let go, so the items held follow the window.
template <class Item> class ItemCollectionModel : public DecoratedWidgetModel {
public:
    using ItemPtr = std::shared_ptr<Item>;

    ItemCollectionModel(WidgetModel* parent, const QString& id)
        : DecoratedWidgetModel(parent, id) {
        const Observable::Options options = observableOptions({});
        for (auto [slot, name] : {std::pair{&m_moreup, "moreup"}, std::pair{&m_moredown, "moredown"},
                                  std::pair{&m_moreleft, "moreleft"}, std::pair{&m_moreright, "moreright"}})
            *slot = BooleanObservable::create(attributeKey(QLatin1String(name)), Value(false), options);
    }

    void dispose() override {
        if (isDisposed())
            return;
        // Items written in the template are children: the base disposes them.
        m_items.clear(*this);
        DecoratedWidgetModel::dispose();
    }

    /// The item of row (or template item) `index`, cached when first asked; null past the end. An item of
    /// a row is made from the prototype, or is a spare item let go of before, `preferred` (the item the
    /// asking view showed) first.
    ItemPtr getItemModel(int index, const WidgetModel* preferred = nullptr) {
        if (index < 0)
            return nullptr;
        // With a data source only the rows count: the other items of the template never show.
        if (fromRows() && (!m_rows || m_rows->length() < qsizetype(index) + 1))
            return nullptr;
        if (Item* cached = m_items.at(index))
            return std::static_pointer_cast<Item>(cached->shared_from_this());
        if (!fromRows())
            return nullptr;
        const Value& row = m_rows->at(index);
        return m_items.itemForRow(*this, index, row, preferred, [&]() -> ItemPtr {
            ItemPtr item = Item::fromXml(this, m_prototype, row);
            if (item)
                adopt(item);
            return item;
        });
    }
    Item* cachedItem(int index) const { return m_items.at(index); }
    const std::map<int, ItemPtr>& items() const { return m_items.items(); }
    /// How many items the collection shows: its rows, or without a data source its template items.
    int itemCount() const {
        if (m_rows)
            return int(m_rows->length());
        return fromRows() ? 0 : int(m_items.items().size());
    }
    /// The number of rows delivered; none before the first delivery.
    std::optional<int> records() const {
        return m_rows ? std::optional<int>(int(m_rows->length())) : std::nullopt;
    }
    bool hasRows() const { return m_rows.has_value(); }
    /// The rows delivered last, as a list (none before the first delivery).
    Value rowsValue() const { return m_rows ? m_rows->toValue() : Value(); }
    const XmlElement& prototype() const { return m_prototype; }
    /// The element `id` inside the collection (in a cached item or among its other children), or none.
    CollectionElement findElement(const QString& id) const { return m_items.find(*this, id); }
    /// Lets go of the items of rows outside [first - margin, last + margin) that hold nothing of their own.
    void retainItems(int first, int last, int margin) {
        if (m_rows)
            m_items.retain(*this, first, last, margin);
    }

    /// Builds the item of every row that has none, `PacedRows::kRowsPerTurn` rows between two turns of
    /// the event loop, the collection busy meanwhile. The items `keep` takes join the cache, the others
    /// go. False when newer rows or the collection's disposal overtook the build (nothing joins then).
    template <class Keep> QCoro::Task<bool> buildRowItems(Keep keep) {
        const auto self = shared_from_this();
        if (!fromRows() || !m_rows)
            co_return true;
        int next = 0;
        auto built =
            co_await m_rowBuild.build<Item>(*this, *m_rows, [this, &next](const Value& row) -> ItemPtr {
                const int index = next++;
                if (m_items.at(index))
                    return nullptr;
                ItemPtr item = Item::fromXml(this, m_prototype, row);
                if (item)
                    item->setIndex(index);
                return item;
            });
        if (!built)
            co_return false;
        for (const ItemPtr& item : *built) {
            const int index = int(item->index().value_or(-1));
            // The window may have asked for the row meanwhile.
            if (m_items.at(index) || !keep(*item)) {
                item->dispose();
                continue;
            }
            adopt(item);
            m_items.place(*this, index, item);
        }
        co_return true;
    }

    /// Selects `item` (deselecting it when it was selected) and every other item not; none deselects all.
    void onTap(Item* item) { m_items.tap(*this, item); }
    QCoro::Task<> onPull() { co_await WidgetRuntime::runEvent(*this, m_onpulldown); }
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override {
        if (!scope())
            co_return Value();
        if (m_items.execute(*this, function, arguments, records()))
            co_return Value(true);
        co_return co_await DecoratedWidgetModel::execute(std::move(caller), std::move(function),
                                                         std::move(arguments));
    }

    bool horizontal() const {
        return slot::text(m_direction).value_or(QString()) == QLatin1String("horizontal");
    }
    bool draggable() const { return slot::flag(m_draggable).value_or(false); }
    bool hasOnpulldown() const { return m_onpulldown && !S::isNullOrEmpty(m_onpulldown->get()); }

protected:
    /// Reads the attributes of how the collection scrolls: `direction`, `draggable`, `scrollshadows`
    /// (read at each build, so a change alone rebuilds nothing) and `onpulldown` (kept as text).
    void readScrollAttributes(const pugi::xml_node& node) {
        const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
        AttributeSpec lazy;
        lazy.lazy = true;
        AttributeSpec quiet;
        quiet.listen = false;
        setAttribute(m_direction, QStringLiteral("direction"), read("direction"));
        setAttribute(m_draggable, QStringLiteral("draggable"), read("draggable"));
        setAttribute(m_scrollshadows, QStringLiteral("scrollshadows"), read("scrollshadows"), quiet);
        setAttribute(m_onpulldown, QStringLiteral("onpulldown"), read("onpulldown"), lazy);
    }

    /// Takes the items of the template: with a data source the first is the prototype (it stays a child
    /// but is never shown) and the others never show; without one they are the items, in order.
    void takeTemplateItems() {
        m_items.clear(*this);
        m_prototype = {};
        std::vector<ItemPtr> candidates;
        for (WidgetModel* child : findChildrenOfExactType(typeid(Item)))
            candidates.push_back(std::static_pointer_cast<Item>(child->shared_from_this()));
        if (fromRows() && !candidates.empty()) {
            m_prototype = WidgetModel::prototypeOf(candidates.front()->element());
            candidates.erase(candidates.begin());
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            adopt(candidates[i]);
            m_items.put(int(i), candidates[i]);
        }
    }

    /// New rows: the items of the old ones go (they are built again as they are shown).
    void replaceRows(const Data& rows) {
        m_rowBuild.stop();
        m_items.clear(*this);
        m_rows = rows;
        notifyListeners(QStringLiteral("list"), Value());
    }

    /// Whether the collection shows rows of a data source.
    bool fromRows() const { return dataSourceId() && !S::isNullOrEmpty(Value(*dataSourceId())); }

    /// An item joins the cache (a template item, or one built from a row).
    virtual void adopt(const ItemPtr&) {}

    ItemCache<Item> m_items;
    PacedRows m_rowBuild;
    XmlElement m_prototype;
    std::optional<Data> m_rows;
    std::shared_ptr<StringObservable> m_direction;
    std::shared_ptr<BooleanObservable> m_draggable;
    std::shared_ptr<StringObservable> m_onpulldown;
    std::shared_ptr<BooleanObservable> m_scrollshadows;
    std::shared_ptr<BooleanObservable> m_moreup;
    std::shared_ptr<BooleanObservable> m_moredown;
    std::shared_ptr<BooleanObservable> m_moreleft;
    std::shared_ptr<BooleanObservable> m_moreright;
};

} // namespace vyn
