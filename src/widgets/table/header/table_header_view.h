#pragma once

#include "widgets/widget/widget_view.h"

#include <map>
#include <memory>
#include <vector>

namespace vyn {

class TableHeaderModel;
class TableModel;

/// The header row of a table: its cells side by side at their columns' widths (width and padding) and
/// the header height, with a resize handle over the right edge of every column but the last; dragging a
/// handle widens its column and narrows the next by as much. A handle stops short of the sort indicator
/// at the right edge of its column, which stays a place to tap.
class TableHeaderView final : public WidgetView {
public:
    static constexpr double kHandleWidth = 23;

    TableHeaderView(std::shared_ptr<TableHeaderModel> model, QWidget* parent = nullptr);
    ~TableHeaderView() override;

    TableHeaderModel* header() const;
    /// The height `header` takes above the rows: none when hidden, its own height when it sets one, else
    /// the height the table measured for it.
    static double drawnHeight(const TableHeaderModel* header, double measured);
    void setColumns(double height, const std::map<int, double>& widths,
                    const std::map<int, double>& paddings);

    /// The handles, by column (the last column has none).
    const std::vector<QWidget*>& handles() const { return m_handles; }
    /// One drag update of the handle of `column` at the pointer's global x.
    void resizeColumn(int column, double globalX);
    /// A drag of the handle of `column` that makes the column `width` wide (padding included).
    void dragColumnTo(int column, double width);
    /// The width of `column` with its padding.
    double columnWidth(int column) const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;

private:
    TableModel* m_table = nullptr;
    double m_height = 0;
    std::map<int, double> m_widths;
    std::map<int, double> m_paddings;
    std::vector<QWidget*> m_handles;
    std::vector<double> m_handleLefts;
    // How much of each handle's left part is left out, so that it stops short of the sort indicator of
    // its column.
    std::vector<double> m_handleCuts;
};

} // namespace vyn
