#pragma once

#include "widgets/form/form_model.h"
#include "widgets/list/item/list_item_model.h"
#include "widgets/list/item_collection_model.h"

#include <memory>
#include <optional>

namespace vyn {

/// The element LIST: a scrolling run of items, either the ITEM elements of the template or, with a data
/// source, one item per row built from the first ITEM (the prototype) when the row is first shown. A tap
/// selects one item at a time and publishes its row as the list's data. Inside a form the list is a
/// sub-form: its items post their own fields when the form completes.
///
/// Items built from rows are cached by row index; the view tells the list which rows it shows, and clean,
/// unselected items far from them are let go, so the items held follow the window, not the rows.
class ListModel final : public ItemCollectionModel<ListItemModel>, public IForm {
public:
    ListModel(WidgetModel* parent, const QString& id);
    ~ListModel() override;

    /// The list of `element`, or null after logging the failure under "list.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// A collapsed list shows a panel for every row: builds the item of each row that has none, a few
    /// rows between two turns of the event loop, the list busy meanwhile; its listeners hear "list" once
    /// the items are there. Nothing when a build for these rows runs or ran already.
    QCoro::Task<> buildEveryItem();
    /// Whether every row has had its item built (a row whose item fails to build stays without).
    bool everyItemBuilt() const;

    // Attributes.
    bool reverse() const;
    bool collapsed() const;
    std::optional<bool> scrollshadows() const;

    // IForm.
    std::shared_ptr<BooleanObservable> dirtyObservable() const override { return m_dirty; }
    bool dirty() const;
    void setClean() override;
    /// Completes every cached item in turn; false when any of them was not delivered.
    QCoro::Task<bool> complete() override;

protected:
    /// The list hears of each item's dirty flag.
    void adopt(const ItemPtr& item) override;

private:
    void onItemDirty();
    void setDirty(bool dirty);

    std::shared_ptr<BooleanObservable> m_reverse;
    std::shared_ptr<BooleanObservable> m_collapsed;
    std::shared_ptr<BooleanObservable> m_scrollbuttons;
    std::shared_ptr<BooleanObservable> m_dirty;
    /// The deliveries of rows so far; the delivery whose items are being built, and the one whose items
    /// were all built (with the number of items the cache then held).
    int m_deliveries = 0;
    std::optional<int> m_buildingFor;
    std::optional<int> m_builtFor;
    std::size_t m_builtCount = 0;
};

} // namespace vyn
