#include "widgets/table/row/cell/table_row_cell_view.h"

#include "views/render_view_host.h"

#include "layout/render_wrappers.h"
#include "layout/flex_renderer.h"
#include "layout/wrap_renderer.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/box/widget_alignment.h"
#include "widgets/modal/modal_model.h"
#include "widgets/modal/modal_view.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/table/row/table_row_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace vyn {

TableRowCellView::TableRowCellView(std::shared_ptr<TableRowCellModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    setCursor(Qt::PointingHandCursor);
    watchTapsThrough();
}

TableRowCellView::~TableRowCellView() = default;

TableRowCellModel* TableRowCellView::cell() const {
    return static_cast<TableRowCellModel*>(model());
}

std::optional<QColor> TableRowCellView::colorOf(const Value& value) {
    const auto argb = Color::of(value);
    return argb ? std::optional<QColor>(QColor::fromRgba(*argb)) : std::nullopt;
}

void TableRowCellView::setSlot(int slot) {
    if (slot == m_slot)
        return;
    m_slot = slot;
    markNeedsPaint();
}

QColor TableRowCellView::background() const {
    const TableRowCellModel* model = cell();
    const std::optional<QColor> base = model ? colorOf(model->color()) : std::nullopt;
    const bool even = m_slot % 2 == 0;
    if (!base)
        return ViewTheme::color(even ? QStringLiteral("oninversesurface") : QStringLiteral("surfacevariant"));
    if (even)
        return *base;
    return colorOf(model->altcolor()).value_or(ViewTheme::color(QStringLiteral("surfacevariant")));
}

std::unique_ptr<RenderBox> TableRowCellView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    TableRowCellModel* model = cell();
    if (!model)
        return emptyBox();
    // A hidden cell keeps its place, stripe and border in the row, and shows nothing of what it holds.
    // The fillers below the records hold no record: their cells stay hidden even where the page binds
    // the prototype cell's visibility.
    if (!model->visible() || TableRowView::isFiller(model->row()))
        return std::make_unique<RenderPadding>(EdgeInsets{1, 1, 1, 1}, emptyBox());
    const WidgetAlignment alignment(LayoutType::stack, model->center(), model->halign(), model->valign());
    // What the cell holds goes one under the other, as in a header cell, the lines placed by the cell's
    // alignment.
    const WidgetAlignment lines(LayoutType::column, model->center(), model->halign(), model->valign());
    std::unique_ptr<BoxRenderer> column = lineUp(*model, lines, model->wrap(), Clip::hardEdge);
    for (WidgetView* view : childViews(*model))
        column->addChild(view->mount(), view->layoutChildData());
    if (column->childCount() == 0)
        return std::make_unique<RenderPadding>(EdgeInsets{1, 1, 1, 1}, emptyBox());
    // The row gives the cell its column's width and the row's height; what the cell holds keeps its own
    // size inside them, placed by the cell's alignment.
    return std::make_unique<RenderPadding>(
        EdgeInsets{1, 1, 1, 1},
        std::make_unique<RenderAlign>(alignment.alignment, std::nullopt, std::nullopt, std::move(column)));
}

std::unique_ptr<BoxRenderer> TableRowCellView::lineUp(const ILayoutModel& model, const WidgetAlignment& lines,
                                                      bool wrap, Clip clip) {
    if (!wrap) {
        auto column = std::make_unique<FlexRenderer>(model, Axis::vertical, lines.mainAxisAlignment,
                                                     lines.crossAxisAlignment);
        column->setClipBehavior(clip);
        return column;
    }
    auto runs = std::make_unique<WrapRenderer>(Axis::vertical, lines.wrapAlignment, lines.wrapCrossAlignment,
                                               lines.wrapAlignment);
    runs->setClipBehavior(clip);
    return runs;
}

void TableRowCellView::paintEvent(QPaintEvent* event) {
    TableRowCellModel* model = cell();
    if (!model)
        return;
    QPainter painter(this);
    paintCell(painter, *model);
    paintLeaves(painter, event->region());
}

void TableRowCellView::paintLeaf(QPainter& painter) {
    if (TableRowCellModel* model = cell())
        paintCell(painter, *model);
}

void TableRowCellView::paintCell(QPainter& painter, const TableRowCellModel& model) {
    painter.fillRect(QRectF(rect()), background());
    paintBorder(painter, model);
}

void TableRowCellView::paintBorder(QPainter& painter, const TableRowCellModel& model) {
    const QRectF box(rect());
    const std::optional<QColor> border = colorOf(model.bordercolor());
    if (!border)
        return;
    // A width of 0 draws the thinnest line there is.
    const double width = std::max(1.0, model.borderwidth());
    const int index = model.index().value_or(-1);
    const TableRowModel* row = model.row();
    const int last = row ? int(row->cells().size()) - 1 : -1;
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), width), *border);
    painter.fillRect(QRectF(box.left(), box.bottom() - width, box.width(), width), *border);
    if (index == 0)
        painter.fillRect(QRectF(box.left(), box.top(), width, box.height()), *border);
    if (index == last)
        painter.fillRect(QRectF(box.right() - width, box.top(), width, box.height()), *border);
}

bool TableRowCellView::expand() {
    TableRowCellModel* model = cell();
    if (!model || (!model->expandedwidth() && !model->expandedheight()))
        return false;
    // The copy shown in the window expands nothing, and selects nothing.
    if (insideWindow())
        return true;
    ModalModel::Options options;
    std::optional<double> w = model->expandedwidth();
    std::optional<double> h = model->expandedheight();
    if (!size().isEmpty()) {
        const QPoint at = mapTo(window(), QPoint(0, 0));
        options.x = at.x();
        options.y = at.y();
        // The window is never smaller than the cell.
        if (width() >= w.value_or(0))
            w = width();
        if (height() >= h.value_or(0))
            h = height();
    }
    options.child = model->shared_from_this();
    options.width = w ? Value(*w) : Value();
    options.height = h ? Value(*h) : Value();
    options.modal = true;
    options.draggable = false;
    options.closeable = false;
    options.dismissible = true;
    auto window = std::make_shared<ModalModel>(model, QString(), options);
    window->open();
    return false;
}

bool TableRowCellView::insideWindow() const {
    for (QWidget* around = parentWidget(); around; around = around->parentWidget())
        if (dynamic_cast<ModalView*>(around))
            return true;
    return false;
}

void TableRowCellView::onPressThrough(QWidget* pressed) {
    // A filler is no row to select: the table would remember a row that the next build drops.
    if (cell() && TableRowView::isFiller(cell()->row()))
        return;
    if (expand())
        return;
    if (TableRowCellModel* model = cell()) {
        // The press takes the focus from where it was, but not from the field in the cell that it landed
        // on: the toolkit has given that field the focus before the press reaches anyone.
        QWidget* focused = QApplication::focusWidget();
        const bool landedOnFocus =
            focused && isAncestorOf(focused) && (focused == pressed || focused->isAncestorOf(pressed));
        if (!landedOnFocus)
            WidgetModel::unfocus();
        model->onSelect();
    }
}

void TableRowCellView::mousePressEvent(QMouseEvent* event) {
    // The press selected the cell on its way in; the copy in an expanded window takes it, otherwise the
    // row hears of it too (its onclick).
    if (insideWindow() && cell() && (cell()->expandedwidth() || cell()->expandedheight()))
        event->accept();
    else
        event->ignore();
}

} // namespace vyn
