#pragma once

#include "layout/layout_types.h"
#include "views/tap_through.h"
#include "widgets/widget/widget_view.h"

#include <QColor>

#include <memory>
#include <optional>

namespace vyn {

class BoxRenderer;
class ILayoutModel;
class TableRowCellModel;
class WidgetAlignment;

/// A cell of a table row: its content stacked inside a padding of 1, on the zebra colour of its row's
/// slot (or its selection colour), bordered on the sides a cell of its place in the row shows. A press
/// selects the cell, also one that a field inside the cell takes, and the press goes on to the row.
class TableRowCellView final : public WidgetView, public IPressThroughTarget {
public:
    TableRowCellView(std::shared_ptr<TableRowCellModel> model, QWidget* parent = nullptr);
    ~TableRowCellView() override;

    TableRowCellModel* cell() const;
    /// The row's slot in the table's list (0 for the first row).
    void setSlot(int slot);
    int slot() const { return m_slot; }

    /// The background for the slot: the zebra rule over the cell's colours.
    QColor background() const;
    /// The colour of a colour value, or none.
    static std::optional<QColor> colorOf(const Value& value);

    /// What a table cell holds, one under the other, placed by `lines` (a column's alignment): in a
    /// column, or with `wrap` in runs side by side, a new run where the cell's height is filled.
    static std::unique_ptr<BoxRenderer> lineUp(const ILayoutModel& model, const WidgetAlignment& lines,
                                               bool wrap, Clip clip);

    void onPressThrough(QWidget* pressed) override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    /// The cell draws the texts inside it, as a table draws its cells' texts.
    bool paintsLeaves() const override { return true; }
    /// The row draws the cell (its widget stays for the taps that expand it).
    bool paintsAsLeaf() const override { return true; }
    void paintLeaf(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    /// Opens the cell in a window over the table when it has an expanded size; true when this view is
    /// itself the copy in such a window.
    bool expand();
    /// Whether this view is the copy shown in an expanded cell's window.
    bool insideWindow() const;
    /// The cell's background and border.
    void paintCell(QPainter& painter, const TableRowCellModel& model);
    /// The cell's border on the sides its place in the row shows.
    void paintBorder(QPainter& painter, const TableRowCellModel& model);

    int m_slot = 0;
};

} // namespace vyn
