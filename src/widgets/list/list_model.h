#pragma once

#include "data/data.h"
#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/form/form_model.h"
#include "widgets/list/item/list_item_model.h"
#include "widgets/list/item_cache.h"
#include "widgets/widget/xml_element.h"

#include <map>
#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class StringObservable;

/// The element LIST: a scrolling run of items, either the ITEM elements of the template or, with a data
/// source, one item per row built from the first ITEM (the prototype) when the row is first shown. A tap
/// selects one item at a time and publishes its row as the list's data. Inside a form the list is a
/// sub-form: its items post their own fields when the form completes.
///
/// Items built from rows are cached by row index; the view tells the list which rows it shows, and clean,
/// unselected items far from them are let go, so the items held follow the window, not the rows.
class ListModel final : public DecoratedWidgetModel, public IForm {
public:
    using ItemPtr = std::shared_ptr<ListItemModel>;

    ListModel(WidgetModel* parent, const QString& id);
    ~ListModel() override;

    /// The list of `element`, or null after logging the failure under "list.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// The item of row (or static item) `index`, cached when first asked; null past the end. An item
    /// of a row is made from the prototype, or is a spare item let go of before, `preferred` (the item
    /// the asking view showed) first.
    ItemPtr getItemModel(int index, const WidgetModel* preferred = nullptr);
    /// The cached item at `index`, or null.
    ListItemModel* cachedItem(int index) const;
    const std::map<int, ItemPtr>& items() const { return m_items.items(); }
    /// The number of rows delivered; none before the first delivery.
    std::optional<int> records() const;
    /// How many entries the list shows: its rows, or without rows its child models.
    int entryCount() const;
    bool hasRows() const { return m_rows.has_value(); }
    const XmlElement& prototype() const { return m_prototype; }
    /// The element `id` inside the list (in a cached item or among its other children), or none.
    CollectionElement findElement(const QString& id) const { return m_items.find(*this, id); }
    /// Lets go of the items of rows outside [first - margin, last + margin) unless dirty or selected.
    void retainItems(int first, int last, int margin);

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// Selects `item` (deselecting it when it was selected) and every other item not; none deselects all.
    void onTap(ListItemModel* item);
    QCoro::Task<> onPull();
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    // Attributes.
    bool horizontal() const;
    bool reverse() const;
    bool collapsed() const;
    bool draggable() const;
    bool hasOnpulldown() const;
    std::optional<bool> scrollshadows() const;

    // IForm.
    std::shared_ptr<BooleanObservable> dirtyObservable() const override { return m_dirty; }
    bool dirty() const;
    void setClean() override;
    /// Completes every cached item in turn; false when any of them was not delivered.
    QCoro::Task<bool> complete() override;

private:
    void cache(int index, const ItemPtr& item);
    void listenToDirty(const ItemPtr& item);
    void onItemDirty();
    void setDirty(bool dirty);

    ItemCache<ListItemModel> m_items;
    XmlElement m_prototype;
    std::optional<Data> m_rows;
    std::shared_ptr<StringObservable> m_direction;
    std::shared_ptr<BooleanObservable> m_reverse;
    std::shared_ptr<BooleanObservable> m_collapsed;
    std::shared_ptr<BooleanObservable> m_draggable;
    std::shared_ptr<StringObservable> m_onpulldown;
    std::shared_ptr<BooleanObservable> m_scrollshadows;
    std::shared_ptr<BooleanObservable> m_scrollbuttons;
    std::shared_ptr<BooleanObservable> m_dirty;
    std::shared_ptr<BooleanObservable> m_moreup;
    std::shared_ptr<BooleanObservable> m_moredown;
    std::shared_ptr<BooleanObservable> m_moreleft;
    std::shared_ptr<BooleanObservable> m_moreright;
};

} // namespace vyn
