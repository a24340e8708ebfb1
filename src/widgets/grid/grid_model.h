#pragma once

#include "layout/geometry.h"
#include "widgets/grid/item/grid_item_model.h"
#include "widgets/list/item_collection_model.h"

#include <memory>
#include <optional>

namespace vyn {

/// The element GRID: items in lines along one axis, several to a line, either the ITEM elements of the
/// template or, with a data source, one item per row built from the first ITEM (the prototype). Items
/// are sized from the first item's width and height, or from the grid's size and the number of items.
/// A tap selects one item at a time and publishes its row as the grid's data; `export` saves the rows
/// as CSV.
///
/// Items built from rows are made when their line is first shown and let go when it is far from the
/// window (unless selected), so the items held follow the window, not the rows.
class GridModel final : public ItemCollectionModel<GridItemModel> {
public:
    GridModel(WidgetModel* parent, const QString& id);
    ~GridModel() override;

    /// The grid of `element`, or null after logging the failure under "grid.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// Saves the rows as a CSV file; true.
    QCoro::Task<bool> exportCsv();
    /// The CSV text of the rows.
    QString csvText() const;

    bool scrollshadows() const;
    /// The grid is no sub-form: its dirty flag stays false; this clears its items' flags too.
    void setClean();

    /// The size reported for the measuring item.
    std::optional<Size> measuredSize;

private:
    std::shared_ptr<BooleanObservable> m_dirty;
};

} // namespace vyn
