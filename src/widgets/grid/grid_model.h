#pragma once

#include "data/data.h"
#include "layout/geometry.h"
#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/grid/item/grid_item_model.h"
#include "widgets/list/item_cache.h"
#include "widgets/widget/xml_element.h"

#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class StringObservable;

/// The element GRID: items in lines along one axis, several to a line, either the ITEM elements of the
/// template or, with a data source, one item per row built from the first ITEM (the prototype). Items
/// are sized from the first item's width and height, or from the grid's size and the number of items.
/// A tap selects one item at a time and publishes its row as the grid's data; `export` saves the rows
/// as CSV.
///
/// Items built from rows are made when their line is first shown and let go when it is far from the
/// window (unless selected), so the items held follow the window, not the rows.
class GridModel final : public DecoratedWidgetModel {
public:
    using ItemPtr = std::shared_ptr<GridItemModel>;

    GridModel(WidgetModel* parent, const QString& id);
    ~GridModel() override;

    /// The grid of `element`, or null after logging the failure under "grid.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// The item at `position`, cached when first asked; null past the end. An item of a row is made
    /// from the prototype, or is a spare item let go of before, `preferred` (the item the asking view
    /// showed) first.
    ItemPtr getItemModel(int position, const WidgetModel* preferred = nullptr);
    GridItemModel* cachedItem(int position) const { return m_items.at(position); }
    const std::map<int, ItemPtr>& items() const { return m_items.items(); }
    /// How many items the grid shows: one per row, or without rows its static items.
    int itemCount() const;
    std::optional<int> records() const;
    const XmlElement& prototype() const { return m_prototype; }
    /// The element `id` inside the grid (in a cached item or among its other children), or none.
    CollectionElement findElement(const QString& id) const { return m_items.find(*this, id); }
    void retainItems(int first, int last, int margin);

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    void onTap(GridItemModel* item);
    QCoro::Task<> onPull();
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    /// Saves the rows as a CSV file; true.
    QCoro::Task<bool> exportCsv();
    /// The CSV text of the rows.
    QString csvText() const;

    bool horizontal() const;
    bool draggable() const;
    bool hasOnpulldown() const;
    bool scrollshadows() const;
    /// The grid is no sub-form: its dirty flag stays false; this clears its items' flags too.
    void setClean();

    /// The size reported for the measuring item.
    std::optional<Size> measuredSize;

private:
    void cache(int position, const ItemPtr& item);

    ItemCache<GridItemModel> m_items;
    XmlElement m_prototype;
    std::optional<Data> m_rows;
    std::shared_ptr<StringObservable> m_direction;
    std::shared_ptr<BooleanObservable> m_draggable;
    std::shared_ptr<StringObservable> m_onpulldown;
    std::shared_ptr<BooleanObservable> m_scrollshadows;
    std::shared_ptr<BooleanObservable> m_dirty;
    std::shared_ptr<BooleanObservable> m_moreup;
    std::shared_ptr<BooleanObservable> m_moredown;
    std::shared_ptr<BooleanObservable> m_moreleft;
    std::shared_ptr<BooleanObservable> m_moreright;
};

} // namespace vyn
