#pragma once

#include "widgets/widget/widget_view.h"

#include <QRectF>

#include <memory>

namespace vyn {

class TableHeaderCellModel;

/// A cell of a table's header: its content in a column, on the header's colour with a border, and for
/// a sortable column the sort indicator at its right edge (two arrows, the one of the current direction
/// full when the table is sorted by it). A tap on the indicator sorts; a tap elsewhere does nothing.
class TableHeaderCellView final : public WidgetView {
public:
    static constexpr double kIndicatorWidth = 16;

    TableHeaderCellView(std::shared_ptr<TableHeaderCellModel> model, QWidget* parent = nullptr);
    ~TableHeaderCellView() override;

    TableHeaderCellModel* cell() const;
    /// Where the sort indicator lies (none for a column that does not sort).
    std::optional<QRectF> indicatorRect() const;
    /// The opacities of the up and down arrows.
    std::pair<double, double> arrowOpacities() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_defaultSortAsked = false;
};

} // namespace vyn
