#pragma once

#include "data/data.h"
#include "layout/geometry.h"
#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/form/form_model.h"
#include "widgets/widget/xml_element.h"

#include <QString>

#include <map>
#include <vector>
#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class IntegerObservable;
class ListObservable;
class StringObservable;
class TableFooterModel;
class TableHeaderCellModel;
class TableHeaderModel;
class TableRowCellModel;
class TableRowModel;

/// Where a table puts the width its columns leave free.
enum class PaddingType { none, first, last, evenly, proportionately };

/// The element TABLE: shows the rows of a data source as a grid of cells under a header row, a page at
/// a time, sorted by a header cell, with one selected row and cell, exported as CSV, and taking part
/// in an enclosing form as a sub-form whose rows post their own fields.
///
/// Rows are built from the prototype row for the records the view shows and cached by record index;
/// the view tells the table which records it shows, and clean rows far from them are let go, so the
/// rows held follow the window, not the data.
class TableModel final : public DecoratedWidgetModel, public IForm {
public:
    using RowPtr = std::shared_ptr<TableRowModel>;

    TableModel(WidgetModel* parent, const QString& id);
    ~TableModel() override;

    /// The table of `element`, or null after logging the failure under "form.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    TableHeaderModel* header() const { return m_header.get(); }
    TableFooterModel* footer() const { return m_footer.get(); }
    TableRowModel* prototypeRow() const { return m_prototypeRow.get(); }
    /// The keys of the generated columns that a binding cannot name (a space, "&", a letter beyond
    /// ASCII, a dot or a colon, the empty key), or every key when the row's id cannot be named: each
    /// row publishes its values of them, in this order, for their cells to read.
    const QStringList& unnamedColumnKeys() const { return m_unnamedColumnKeys; }
    /// The name under which the header and each row publish their values of such keys: made for the
    /// table, so a binding names it whatever ids the header and the rows were given.
    const QString& columnsSource() const { return m_columnsSource; }
    const XmlElement& prototype() const { return m_prototype; }

    // Data and rows.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// The number of records (0 without data).
    int recordCount() const;
    /// The row of the record at `index`, cached when first asked; null outside the data. A row let go
    /// of earlier shows the record when there is one (`preferred` when it is among them), else a row
    /// is built.
    RowPtr getRowModel(int index, const TableRowModel* preferred = nullptr);
    /// A new filler row whose cells are not visible.
    RowPtr getEmptyRowModel();
    /// The cached row of record `index`, or null.
    TableRowModel* cachedRow(int index) const;
    std::size_t cachedRowCount() const { return m_rows.size(); }
    /// Lets go of the cached rows of records outside [first - margin, last + margin), unless they are
    /// dirty or selected; rows without fields are kept aside for the records that come into view.
    void retainRows(int first, int last, int margin);

    // Selection.
    void onSelect(TableRowModel* row, TableRowCellModel* cell);
    TableRowModel* selectedRow() const { return m_selectedRow; }
    TableRowCellModel* selectedCell() const { return m_selectedCell; }
    Value selected() const;

    // Sorting and export.
    QCoro::Task<bool> onSort(int index);
    QCoro::Task<> sort(int index);
    /// Saves the data as a CSV file; true.
    QCoro::Task<bool> exportCsv();
    /// The CSV text of the data, with cells that would run as formulas in a spreadsheet made inert.
    QString csvText() const;
    /// The CSV text of `records`, formulas made inert; the grid exports through it too.
    static QString csvTextOf(const Value& records);

    // IForm.
    std::shared_ptr<BooleanObservable> dirtyObservable() const override { return m_dirty; }
    bool dirty() const;
    void setClean() override;
    QCoro::Task<bool> complete() override;
    QCoro::Task<bool> onComplete();
    QCoro::Task<> onPull();

    // Attributes.
    std::optional<qint64> pagesize() const;
    void setPagesize(const Value& value);
    /// The current page (1 with records before the first load made it), or none.
    std::optional<qint64> page() const;
    void setPage(const Value& value);
    bool paged() const { return m_paged; }
    bool draggable() const;
    bool hasOnpulldown() const;
    Value altcolor() const;
    Value selectedcolor() const;
    Value bordercolor() const;
    Value selectedbordercolor() const;
    std::optional<double> borderwidth() const;
    bool center() const;
    bool wrap() const;
    /// "center" when unset.
    std::optional<QString> valign() const override;
    PaddingType paddingType() const { return m_padding; }
    /// Only a text naming a type exactly changes it.
    void setPad(const Value& value);

    // Column sizing, kept here and worked by the view and the header's resize handles.
    std::map<QString, double>& heights() { return m_heights; }
    std::map<int, double>& widths() { return m_widths; }
    /// The widths the columns were given (by measuring, or by a resize drag), before any shrinking to
    /// the space of the moment.
    const std::map<int, double>& givenWidths() const { return m_givenWidths; }
    /// Column `column` was measured (or dragged) to `width`: it is its given width and its width now.
    void giveWidth(int column, double width);
    /// The widths now are the given ones (after a resize drag).
    void keepGivenWidths() { m_givenWidths = m_widths; }
    /// The widths go back to the given ones, so a narrow moment of the table does not shrink the columns
    /// for good.
    void restoreGivenWidths();
    std::map<int, double>& paddings() { return m_paddings; }
    double getContentWidth() const;
    void calculatePadding(double spare);
    void shrinkBy(double width);
    double getCellPosition(int column) const;
    double getCellWidth(int column) const;
    double getCellPadding(int column) const;
    void setCellWidth(int column, double width);
    void setCellPadding(int column);
    std::optional<Size> measuredHeaderSize;
    std::optional<Size> measuredRowSize;

private:
    QCoro::Task<> build(IDataSourceModel* source, Data rows);
    void buildDynamicColumns(const Data& rows);
    void disposeRows();
    void forgetSelection();
    void onRowDirty();
    /// Sorts `rows` by the header cell at `index` in its current direction.
    void sortRowsBy(const TableHeaderCellModel& cell, Data& rows) const;
    void publishPage(qint64 page);

    std::map<int, RowPtr> m_rows;
    std::vector<RowPtr> m_spareRows;
    std::map<QString, double> m_heights{
        {QStringLiteral("header"), 48}, {QStringLiteral("row"), 38}, {QStringLiteral("footer"), 48}};
    std::map<int, double> m_widths;
    std::map<int, double> m_givenWidths;
    std::map<int, double> m_paddings;
    PaddingType m_padding = PaddingType::proportionately;
    TableRowModel* m_selectedRow = nullptr;
    TableRowCellModel* m_selectedCell = nullptr;

    std::shared_ptr<TableHeaderModel> m_header;
    std::shared_ptr<TableFooterModel> m_footer;
    std::shared_ptr<TableRowModel> m_prototypeRow;
    XmlElement m_prototype;
    QStringList m_unnamedColumnKeys;
    QString m_columnsSource;

    std::shared_ptr<IntegerObservable> m_pagesize;
    std::shared_ptr<IntegerObservable> m_page;
    bool m_paged = true;
    std::shared_ptr<BooleanObservable> m_dirty;
    std::shared_ptr<BooleanObservable> m_draggable;
    std::shared_ptr<StringObservable> m_onpulldown;
    std::shared_ptr<StringObservable> m_oncomplete;
    std::shared_ptr<ListObservable> m_selected;
    std::shared_ptr<ColorObservable> m_altcolor;
    std::shared_ptr<ColorObservable> m_selectedcolor;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<ColorObservable> m_selectedbordercolor;
    std::shared_ptr<DoubleObservable> m_borderwidth;
    std::shared_ptr<BooleanObservable> m_center;
    std::shared_ptr<BooleanObservable> m_wrap;
    std::shared_ptr<BooleanObservable> m_moreup;
    std::shared_ptr<BooleanObservable> m_moredown;
    std::shared_ptr<BooleanObservable> m_moreleft;
    std::shared_ptr<BooleanObservable> m_moreright;
    std::optional<double> m_margin;
    std::optional<double> m_spacing;
    std::optional<bool> m_sortButtons;
    std::optional<bool> m_scrollbuttons;
    std::optional<bool> m_scrollshadows;
};

} // namespace vyn
