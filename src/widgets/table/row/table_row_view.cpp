#include "widgets/table/row/table_row_view.h"

#include "views/render_view_host.h"

#include "layout/render_viewport.h"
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

    auto layers = std::make_unique<RenderLayers>();
    double x = 0;
    std::vector<std::pair<std::unique_ptr<RenderBox>, Rect>> placed;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        TableRowCellView* view = m_cellViews[i];
        if (view->model() != cells[i].get())
            view->setModel(cells[i]);
        view->setSlot(m_geometry.slot);
        const auto width = m_geometry.widths.find(int(i));
        double w = 0;
        if (width != m_geometry.widths.end()) {
            w = width->second;
            if (const auto padding = m_geometry.paddings.find(int(i)); padding != m_geometry.paddings.end())
                w += padding->second;
        }
        placed.emplace_back(view->mount(), Rect{x, 0, w, m_geometry.height});
        x += w;
    }
    layers->addLayer(
        std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({x, m_geometry.height}), emptyBox()));
    for (auto& [node, rect] : placed) {
        const Rect at = rect;
        layers->addLayer(std::move(node), [at](const Size&) { return at; });
    }
    return layers;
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
