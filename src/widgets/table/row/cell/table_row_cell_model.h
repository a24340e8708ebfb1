#pragma once

#include "widgets/box/box_model.h"

#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class TableRowModel;

/// A cell of a table row (element TD, TABLEDATA or CELL under a row): a box whose children stack, with
/// its selection and the colours it shows for it. Unset colours come from its row and the table.
class TableRowCellModel final : public BoxModel {
public:
    explicit TableRowCellModel(WidgetModel* parent, const QString& id = {});
    ~TableRowCellModel() override;

    /// The cell of `element`, or null after logging the failure under "column.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// Always a stack.
    LayoutType layoutType() const override { return LayoutType::stack; }

    bool selected() const;
    void setSelected(bool selected);
    std::optional<double> expandedwidth() const;
    std::optional<double> expandedheight() const;

    /// The colour for the cell's state: its selected colour when selected, the row's selected colour
    /// when the row is, else the row's (the table's) colour.
    Value color() const override;
    /// The alternate (odd slot) colour for the cell's state.
    Value altcolor() const;
    Value bordercolor() const override;
    std::optional<QString> halign() const override;
    /// The row's (the table's) valign; the cell's own is not used.
    std::optional<QString> valign() const override;
    /// The position in the row's cells; -1 when not among them; none outside a row.
    std::optional<int> index() const;

    TableRowModel* row() const;
    /// Selects the cell (and through its row, in the table).
    void onSelect();

private:
    std::shared_ptr<BooleanObservable> m_selected;
    std::shared_ptr<ColorObservable> m_altcolor;
    std::shared_ptr<ColorObservable> m_selectedcolor;
    std::shared_ptr<ColorObservable> m_selectedbordercolor;
    std::shared_ptr<DoubleObservable> m_expandedwidth;
    std::shared_ptr<DoubleObservable> m_expandedheight;
};

} // namespace vyn
