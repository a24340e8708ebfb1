#include "widgets/table/row/table_row_view.h"

#include "views/render_view_host.h"

#include "layout/plain_column.h"
#include "layout/render_wrappers.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/row/cell/table_row_cell_view.h"
#include "widgets/table/row/table_row_model.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace vyn {

TableRowView::TableRowView(std::shared_ptr<TableRowModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

TableRowView::~TableRowView() = default;

TableRowModel* TableRowView::row() const {
    return static_cast<TableRowModel*>(model());
}

bool TableRowView::isFiller(const TableRowModel* row) {
    return row && row->data().isNone();
}

void TableRowView::show(std::shared_ptr<TableRowModel> model, const TableRowGeometry& geometry) {
    const bool same = model.get() == row() && geometry.slot == m_geometry.slot &&
                      geometry.height == m_geometry.height && geometry.widths == m_geometry.widths &&
                      geometry.paddings == m_geometry.paddings && geometry.look == m_geometry.look;
    if (geometry.look != m_geometry.look)
        for (TableRowCellView* cell : m_cellViews)
            cell->markNeedsBuild();
    m_geometry = geometry;
    if (same)
        return;
    setModel(std::move(model));
    markNeedsBuild();
}

void TableRowView::onModelChange(const QString& property, const Value& value) {
    // The row's selection colours its cells.
    for (TableRowCellView* cell : m_cellViews)
        cell->markNeedsPaint();
    WidgetView::onModelChange(property, value);
}

std::unique_ptr<RenderBox> TableRowView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    TableRowModel* model = row();
    const auto& cells = model ? model->cells() : std::vector<std::shared_ptr<TableRowCellModel>>{};
    if (!model || !model->visible()) {
        for (TableRowCellView* view : m_cellViews)
            view->hide();
        return emptyBox();
    }
    // The cell views stay; each takes the cell at its place.
    while (m_cellViews.size() < cells.size())
        m_cellViews.push_back(new TableRowCellView(cells[m_cellViews.size()], this));
    for (std::size_t i = cells.size(); i < m_cellViews.size(); ++i)
        m_cellViews[i]->hide();

    // The cells side by side, from the left and at the top; a cell whose column has no width (a cell past
    // the header's last), or a row given no height, keeps its own size.
    auto line = std::make_unique<RenderPlainRow>();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        TableRowCellView* view = m_cellViews[i];
        if (view->model() != cells[i].get())
            view->setModel(cells[i]);
        view->setSlot(m_geometry.slot);
        const auto width = m_geometry.widths.find(int(i));
        if (width == m_geometry.widths.end() || m_geometry.height <= 0) {
            line->addChild(view->mount());
            continue;
        }
        double w = width->second;
        if (const auto padding = m_geometry.paddings.find(int(i)); padding != m_geometry.paddings.end())
            w += padding->second;
        line->addChild(std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({w, m_geometry.height}),
                                                              view->mount()));
    }
    return line;
}

void TableRowView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    QPainter painter(this);
    paintLeaves(painter, event->region());
}

void TableRowView::mousePressEvent(QMouseEvent* event) {
    TableRowModel* model = row();
    // A filler has no record for the onclick to act on.
    m_pressed = model && !isFiller(model) && model->hasOnclick() && !model->cells().empty() &&
                event->button() == Qt::LeftButton;
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
}

void TableRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (!std::exchange(m_pressed, false)) {
        // A press this row did not take: the release goes on to what took it (a drag of the rows).
        event->ignore();
        return;
    }
    if (!rect().contains(event->position().toPoint()))
        return;
    WidgetModel::unfocus();
    if (TableRowModel* model = row()) {
        const auto keep = model->shared_from_this();
        [](std::shared_ptr<WidgetModel> owner) -> QCoro::Task<> {
            co_await static_cast<TableRowModel&>(*owner).onClick();
        }(keep);
    }
}

} // namespace vyn
