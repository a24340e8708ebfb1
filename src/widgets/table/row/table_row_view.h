#pragma once

#include "widgets/widget/widget_view.h"

#include <map>
#include <memory>
#include <vector>

namespace vyn {

class TableRowCellView;
class TableRowModel;

/// What a table hands to each row it draws: the slot, the row height and the columns' widths and
/// paddings.
struct TableRowGeometry {
    int slot = 0;
    double height = 0;
    std::map<int, double> widths;
    std::map<int, double> paddings;
    /// Changes when what the cells inherit of the table's placing changes: the cells build again.
    int look = 0;
};

/// A row of a table: its cells side by side, each as wide as its column (its width and padding) and as
/// high as the row. A view handed another row keeps its cell views and hands them the new row's cells.
/// A row with ONCLICK runs it on a tap anywhere on it.
class TableRowView final : public WidgetView {
public:
    TableRowView(std::shared_ptr<TableRowModel> model, QWidget* parent = nullptr);
    ~TableRowView() override;

    TableRowModel* row() const;
    /// Whether `row` is one of the fillers under a page's records: it holds no record.
    static bool isFiller(const TableRowModel* row);
    /// Shows `model` (possibly another row) with `geometry`.
    void show(std::shared_ptr<TableRowModel> model, const TableRowGeometry& geometry);
    const TableRowGeometry& geometry() const { return m_geometry; }
    const std::vector<TableRowCellView*>& cellViews() const { return m_cellViews; }

    void onModelChange(const QString& property, const Value& value) override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    /// The row draws its cells and their texts, as a table draws its cells.
    bool paintsLeaves() const override { return true; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TableRowGeometry m_geometry;
    std::vector<TableRowCellView*> m_cellViews;
    bool m_pressed = false;
};

} // namespace vyn
