#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/widget/xml_element.h"

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class ColorObservable;
class DoubleObservable;
class ListObservable;
class TableHeaderCellModel;
class TableModel;

/// The header row of a table (element TH or TABLEHEADER): its cells in order, and the cell prototype of
/// a header whose single cell stands for every field of the data ("{field}").
class TableHeaderModel final : public DecoratedWidgetModel {
public:
    TableHeaderModel(WidgetModel* parent, const QString& id);
    ~TableHeaderModel() override;

    /// The header of `element`, or null after logging the failure under "tableHeader.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const std::vector<std::shared_ptr<TableHeaderCellModel>>& cells() const { return m_cells; }
    /// Empties the cells (they are disposed unless they are children).
    void clearCells();
    void appendCell(std::shared_ptr<TableHeaderCellModel> cell);
    const XmlElement& cellPrototype() const { return m_cellPrototype; }
    /// Publishes the keys of the generated columns that cannot stand in a cell's markup as they are, in
    /// this order, under the table's `source` name, for their cells to read.
    void publishColumns(const QString& source, const QStringList& keys);

    /// Own, else the table's.
    Value bordercolor() const;
    std::optional<double> borderwidth() const;
    bool wrap() const;
    bool center() const;
    TableModel* table() const;

    /// Sorts the table by `cell`'s column.
    QCoro::Task<bool> onSort(TableHeaderCellModel* cell);

private:
    TableHeaderModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope);

    std::shared_ptr<Scope> m_ownScope;
    std::vector<std::shared_ptr<TableHeaderCellModel>> m_cells;
    XmlElement m_cellPrototype;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<DoubleObservable> m_borderwidth;
    std::shared_ptr<ListObservable> m_columns;
};

} // namespace vyn
