#pragma once

#include "event/event.h"
#include "event/event_manager.h"
#include "views/scroll_controller.h"
#include "widgets/table/table_paging.h"
#include "widgets/widget/widget_view.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <vector>

namespace vyn {

class BusyModel;
class BusyView;
class ItemListView;
class MeasuredView;
class ScrollView;
class ScrollbarView;
class TableHeaderView;
class TableModel;
class TablePagingView;
class TableRowModel;

/// Draws a table: the header, the rows of the current page below it in a virtualised list of fixed
/// row height (filler rows down to the bottom), and the footer with the paging controls, scrolled
/// sideways together when the columns are wider than the table. The column widths and the header and
/// row heights come from measuring the header cells and the cells of one row offstage; the width left
/// over goes to the columns by the table's padding type, or every column shrinks when they do not fit.
///
/// It also listens on the page for the events that scroll the table, bring an element in it into view,
/// export its data and complete it or one of its rows.
class TableView final : public WidgetView {
public:
    static constexpr double kGap = 15;

    TableView(std::shared_ptr<TableModel> model, QWidget* parent = nullptr);
    ~TableView() override;

    TableModel* table() const;
    void onModelChange(const QString& property, const Value& value) override;

    ScrollController& horizontalController() { return m_horizontal; }
    ScrollController& verticalController() { return m_vertical; }
    int rowsThatFit() const { return m_rowsThatFit; }
    TableHeaderView* headerView() const { return m_header; }
    ItemListView* rowList() const { return m_rows; }
    TablePagingView* pagingView() const { return m_paging; }
    ScrollbarView* verticalScrollbar() const { return m_vbar; }
    /// The row view of slot `slot`, or null when it has none now.
    class TableRowView* rowView(int slot) const;

    // The page's events.
    void onScroll(const EventPtr& event);
    void onScrollTo(const EventPtr& event);
    QCoro::Task<> onExport(EventPtr event);
    QCoro::Task<bool> onComplete(EventPtr event);

    // What the measuring reports.
    void onProxyHeaderCellSize(const Size& size, int index);
    void onProxyRowCellSize(const Size& size, int index);
    void onProxyHeaderSize(const Size& size);
    void onProxyRowSize(const Size& size);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::unique_ptr<RenderBox> buildMeasuringHeader();
    std::unique_ptr<RenderBox> buildMeasuringRow(const std::shared_ptr<TableRowModel>& row);
    void setMeasuredWidth(int index, double width);
    WidgetView* rowSlotView(int slot, WidgetView* recycled, QWidget* parent);
    void registerEvents();
    void removeEvents();
    void dropMeasuringViews();
    void dropFillers();

    std::shared_ptr<TableModel> m_table;
    ScrollController m_horizontal;
    ScrollController m_vertical;
    std::pair<int, int> m_hoverListeners;
    int m_rowsThatFit = 0;
    TablePaging m_pagingState{0, std::nullopt, std::nullopt, 0};

    ScrollView* m_scroll = nullptr;
    TableHeaderView* m_header = nullptr;
    ItemListView* m_rows = nullptr;
    TablePagingView* m_paging = nullptr;
    ScrollbarView* m_vbar = nullptr;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    std::vector<MeasuredView*> m_measuring;
    EventSubscriptions m_events;
    std::map<int, std::shared_ptr<TableRowModel>> m_fillers;
    double m_contentWidth = 0;
    double m_headerHeight = 0;
    double m_rowsHeight = 0;
    double m_gap = 0;
    /// Counts the changes of what the cells inherit of the table's placing (alignment, center, wrap).
    int m_cellLook = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Registers the views of the table and its parts with the view factory.
void registerTableViews();

} // namespace vyn
