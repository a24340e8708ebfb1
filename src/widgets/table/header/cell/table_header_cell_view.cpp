/*
 * Lays out, paints and handles clicks for one header cell. build puts the model's children in a
 * column and reserves room at the right for sortable columns; paintEvent then draws the arrows
 * there, and mousePressEvent tests against the same indicatorRect, so picture and click area
 * agree. Sorting itself is left to the model. A default sort is also started from here, asked for
 * at most once per view, through a post-frame callback.
 */
#include "widgets/table/header/cell/table_header_cell_view.h"

#include "views/render_view_host.h"

#include "layout/box_data.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/frame_scheduler.h"
#include "views/view_theme.h"
#include "widgets/box/widget_alignment.h"
#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/row/cell/table_row_cell_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vyn {

TableHeaderCellView::TableHeaderCellView(std::shared_ptr<TableHeaderCellModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    setCursor(Qt::PointingHandCursor);
}

TableHeaderCellView::~TableHeaderCellView() = default;

TableHeaderCellModel* TableHeaderCellView::cell() const {
    return static_cast<TableHeaderCellModel*>(model());
}

std::unique_ptr<RenderBox> TableHeaderCellView::build(const BoxConstraints& constraints) {
    TableHeaderCellModel* model = cell();
    // A default-sort column sorts once, when it first shows (after this frame: sorting rebuilds the
    // table).
    if (model && model->sortbydefault() && !model->sorted() && !model->sortedOnce() && !m_defaultSortAsked) {
        // Set before the callback is queued, so a rebuild that comes before it runs does not queue
        // a second one.
        m_defaultSortAsked = true;
        const auto keep = std::static_pointer_cast<TableHeaderCellModel>(model->shared_from_this());
        FrameScheduler::instance().addPostFrameCallback([keep] {
            // The state is tested again because the cell may have been disposed or sorted between
            // the build and this call.
            if (!keep->isDisposed() && !keep->sorted() && !keep->sortedOnce())
                keep->onSort();
        });
    }
    onLayout(constraints);
    if (!model || !model->visible())
        return emptyBox();
    const WidgetAlignment alignment(LayoutType::column, model->center(), model->halign(), model->valign());
    std::unique_ptr<BoxRenderer> column =
        TableRowCellView::lineUp(*model, alignment, model->wrap(), Clip::antiAlias);
    for (WidgetView* view : childViews(*model))
        column->addChild(view->mount(), view->layoutChildData());
    std::unique_ptr<RenderBox> content = std::move(column);
    // The runs take the room they need, and stand in the cell where its alignment puts them.
    if (model->wrap())
        content = std::make_unique<RenderAlign>(alignment.alignment, std::nullopt, std::nullopt,
                                                std::move(content));
    EdgeInsets padding{1, 1, 4, 1};
    if (model->sortField()) {
        // Room for the indicator at the right edge.
        padding.left += 4;
        // The arrows are painted, not laid out as a child, so only this padding keeps the content
        // from running under them.
        padding.right += 12;
    }
    return std::make_unique<RenderPadding>(padding, std::move(content));
}

std::optional<QRectF> TableHeaderCellView::indicatorRect() const {
    const TableHeaderCellModel* model = cell();
    if (!model || !model->sortField())
        return std::nullopt;
    // In a cell of 100 by 40 the indicator is 16 by 24 at x 84, y 8; a cell lower than 24 gives it
    // its full height.
    const double h = std::min(24.0, double(height()));
    return QRectF(width() - kIndicatorWidth, (height() - h) / 2, kIndicatorWidth, h);
}

std::pair<double, double> TableHeaderCellView::arrowOpacities() const {
    const TableHeaderCellModel* model = cell();
    if (!model || !model->sorted())
        return {0.35, 0.35};
    // The faded arrow stays faintly visible at 0.15, below the 0.35 that both have in an unsorted
    // column.
    return model->sortAscending() ? std::pair{1.0, 0.15} : std::pair{0.15, 1.0};
}

void TableHeaderCellView::paintEvent(QPaintEvent*) {
    TableHeaderCellModel* model = cell();
    if (!model || !model->visible())
        return;
    QPainter painter(this);
    const QRectF box(rect());
    painter.fillRect(box, TableRowCellView::colorOf(model->color())
                              .value_or(ViewTheme::color(QStringLiteral("inverseprimary"))));
    if (const auto border = TableRowCellView::colorOf(model->bordercolor())) {
        const double w = model->borderwidth().value_or(1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*border);
        QPainterPath frame;
        frame.addRect(box);
        // The second rectangle lies inside the first, and the path's default odd-even fill leaves
        // it open, so only a frame w wide is painted.
        frame.addRect(box.adjusted(w, w, -w, -w));
        painter.drawPath(frame);
    }
    if (const auto indicator = indicatorRect()) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor arrow = ViewTheme::color(QStringLiteral("onsecondarycontainer"));
        const auto [up, down] = arrowOpacities();
        QPen pen(arrow, 1.6);
        const double cx = indicator->center().x();
        const auto chevron = [&](double y, bool pointsUp, double opacity) {
            QColor c = arrow;
            c.setAlphaF(c.alphaF() * opacity);
            pen.setColor(c);
            painter.setPen(pen);
            // y grows downwards: pointing up, the ends lie at y + 2.5 and the tip at y - 2.5, a
            // chevron 8 wide and 5 high.
            const double dy = pointsUp ? -2.5 : 2.5;
            painter.drawPolyline(
                QPolygonF{QPointF(cx - 4, y - dy), QPointF(cx, y + dy), QPointF(cx + 4, y - dy)});
        };
        chevron(indicator->top() + 6, true, up);
        chevron(indicator->bottom() - 6, false, down);
    }
}

void TableHeaderCellView::mousePressEvent(QMouseEvent* event) {
    const auto indicator = indicatorRect();
    TableHeaderCellModel* model = cell();
    if (!model || !indicator || !indicator->contains(event->position())) {
        // An ignored press goes on to the parent widget instead of ending here.
        event->ignore();
        return;
    }
    event->accept();
    // The task is not awaited; the model's coroutine holds its own reference to the cell.
    model->onSort();
}

} // namespace vyn
