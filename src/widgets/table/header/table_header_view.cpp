/*
 * Lays the header cells in a row at widths handed in by setColumns and puts draggable handles over
 * the edges between columns. build computes both the row and the handle positions, and
 * layoutCompleted turns those positions into widgets, so the two lists filled in build must match
 * in length. A drag goes from the handle to dragColumnTo and on to resizeColumn, which writes the
 * new widths to the table model and notifies its listeners. The view's own widths change only when
 * setColumns is called again.
 */
#include "widgets/table/header/table_header_view.h"

#include "views/render_view_host.h"

#include "helper/log.h"
#include "layout/plain_column.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/row/cell/table_row_cell_view.h"
#include "widgets/table/table_model.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <exception>

namespace vyn {

namespace {

/// The grip over the edge between two columns: a thin line; dragging it resizes the column on its left.
class ColumnResizeHandle final : public QWidget {
public:
    ColumnResizeHandle(TableHeaderView& header, int column, QWidget* parent)
        : QWidget(parent)
        , m_header(header)
        , m_column(column) {
        setCursor(Qt::SizeHorCursor);
    }

    QColor color;
    /// How much of the handle's left part is left out; its line stays on the edge between the columns.
    double cut = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Layout moves the handle right by cut, so the line moves left by the same amount and
        // stays put on the header.
        painter.fillRect(QRectF(TableHeaderView::kHandleWidth / 2.0 - cut - 0.5, 0, 1, height()), color);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The column's edge follows the pointer from where it was pressed.
        m_pressedAt = event->globalPosition().x();
        // The width at the press includes the padding, as columnWidth adds both. Moves are
        // measured from it in global coordinates, because the handle itself can shift during the
        // drag.
        m_startWidth = m_header.columnWidth(m_column);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            m_header.dragColumnTo(m_column, m_startWidth + event->globalPosition().x() - m_pressedAt);
    }

private:
    TableHeaderView& m_header;
    int m_column;
    double m_pressedAt = 0;
    double m_startWidth = 0;
};

} // namespace

TableHeaderView::TableHeaderView(std::shared_ptr<TableHeaderModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    m_table = header() ? header()->findAncestorOfExactType<TableModel>() : nullptr;
}

TableHeaderView::~TableHeaderView() = default;

TableHeaderModel* TableHeaderView::header() const {
    return static_cast<TableHeaderModel*>(model());
}

double TableHeaderView::drawnHeight(const TableHeaderModel* header, double measured) {
    if (!header || !header->visible())
        return 0;
    return header->height().value_or(measured);
}

void TableHeaderView::setColumns(double height, const std::map<int, double>& widths,
                                 const std::map<int, double>& paddings) {
    // Unchanged values must not ask for a rebuild; the comparison is exact, so the smallest
    // difference does.
    if (height == m_height && widths == m_widths && paddings == m_paddings)
        return;
    m_height = height;
    m_widths = widths;
    m_paddings = paddings;
    markNeedsBuild();
}

std::unique_ptr<RenderBox> TableHeaderView::build(const BoxConstraints& constraints) {
    TableHeaderModel* model = header();
    if (!model || !model->visible()) {
        // The handles are child widgets outside the returned box, so an empty box alone would
        // leave them on screen.
        for (QWidget* handle : m_handles)
            handle->hide();
        return emptyBox();
    }
    onLayout(constraints);
    const double h = drawnHeight(model, m_height);
    const auto& cells = model->cells();
    // The cells side by side at the header's height; one whose column has no width keeps its own.
    auto line = std::make_unique<RenderPlainRow>();
    m_handleLefts.clear();
    m_handleCuts.clear();
    double sum = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        double w = 0;
        if (const auto width = m_widths.find(int(i)); width != m_widths.end())
            w = width->second;
        if (const auto padding = m_paddings.find(int(i)); padding != m_paddings.end())
            w += padding->second;
        WidgetView* view = childView(cells[i]);
        if (!view)
            continue;
        // A column 80 wide with padding 10 gets exactly 90; one without a width is bounded in
        // height only and adds nothing to sum.
        line->addChild(std::make_unique<RenderConstrainedBox>(
            w > 0 ? BoxConstraints::tight({w, h}) : BoxConstraints{0, kInfinity, h, h}, view->mount()));
        sum += w;
        const double left = std::max(0.0, sum - kHandleWidth / 2);
        m_handleLefts.push_back(left);
        // After a sortable column the handle loses the part left of the edge, where the sort
        // arrows lie. With the edge at 90 it begins at 90 rather than half its width earlier, so
        // the arrows can still be clicked.
        m_handleCuts.push_back(cells[i]->sortField() ? std::max(0.0, sum - left) : 0.0);
    }
    // The last column has no handle.
    if (!m_handleLefts.empty()) {
        m_handleLefts.pop_back();
        m_handleCuts.pop_back();
    }
    return line;
}

void TableHeaderView::layoutCompleted() {
    const TableHeaderModel* model = header();
    QColor color = ViewTheme::color(QStringLiteral("onsecondary"));
    color.setAlpha(102);
    // The table's border colour wins over the header's; the theme colour at alpha 102 of 255
    // remains when the chosen one cannot be converted.
    if (m_table && !m_table->bordercolor().isNone())
        color = TableRowCellView::colorOf(m_table->bordercolor()).value_or(color);
    else if (model)
        color = TableRowCellView::colorOf(model->bordercolor()).value_or(color);
    // Handles are reused and not removed here: the index is the column, and those beyond the
    // current count are hidden.
    while (m_handles.size() < m_handleLefts.size())
        m_handles.push_back(new ColumnResizeHandle(*this, int(m_handles.size()), this));
    for (std::size_t i = 0; i < m_handles.size(); ++i) {
        auto* handle = static_cast<ColumnResizeHandle*>(m_handles[i]);
        if (i >= m_handleLefts.size()) {
            handle->hide();
            continue;
        }
        handle->color = color;
        handle->cut = m_handleCuts[i];
        handle->setGeometry(int(std::lround(m_handleLefts[i] + m_handleCuts[i])), 0,
                            int(std::lround(kHandleWidth - m_handleCuts[i])), height());
        handle->show();
        handle->raise();
    }
}

double TableHeaderView::columnWidth(int column) const {
    return m_table ? m_table->getCellWidth(column) + m_table->getCellPadding(column) : 0;
}

void TableHeaderView::dragColumnTo(int column, double width) {
    if (!m_table)
        return;
    // The pointer position at which the resize step gives the column `width`.
    const double left = mapToGlobal(QPoint(0, 0)).x();
    // resizeColumn undoes this sum: with the header at 200, the column at 90 and a width of 120,
    // it subtracts 200 and 90 again, adds kHandleWidth back and arrives at 120.
    resizeColumn(column, width + left + m_table->getCellPosition(column) - kHandleWidth);
}

void TableHeaderView::resizeColumn(int column, double globalX) {
    try {
        if (globalX == 0 || !m_table)
            return;
        TableModel& table = *m_table;
        const double position = table.getCellPosition(column);
        const double left = mapToGlobal(QPoint(0, 0)).x();
        const double wanted = globalX + kHandleWidth - left - position;
        // Going from 100 to a wanted 120, delta is 20 and a right neighbour of 80 is set to 60, so
        // the two together keep their 180.
        const double delta = wanted - (table.getCellWidth(column) + table.getCellPadding(column));
        // Tested before anything is written, so a column dragged too narrow leaves the table as it
        // was.
        if (wanted <= kHandleWidth)
            return;
        table.setCellWidth(column, wanted);
        table.setCellPadding(column);
        table.setCellWidth(column + 1,
                           table.getCellWidth(column + 1) + table.getCellPadding(column + 1) - delta);
        table.setCellPadding(column + 1);
        const int n = int(table.widths().size());
        for (int j = 0; j < n; ++j) {
            const double folded = table.getCellWidth(j) + table.getCellPadding(j);
            if (folded >= 0)
                table.setCellWidth(j, folded);
        }
        // What the drag left is what the columns are given from now on.
        table.keepGivenWidths();
        table.notifyListeners(QStringLiteral("width"), Value(wanted));
    } catch (const std::exception& e) {
        // Qt does not support exceptions leaving an event handler, so one thrown during a drag
        // ends here.
        Log::exception(QString::fromUtf8(e.what()));
    }
}

} // namespace vyn
