/*
 * Builds a table in passes. The first build returns only hidden measuring views; their reports
 * store column widths and the header height in the model and ask for another build, which lays out
 * the header, rows, paging and busy layers. Once a record is shown, the cells of one row are
 * measured the same way, and the build that follows can decide on a vertical scroll bar. Page
 * events are handled beside this: they scroll, reveal an element, export or complete. The child
 * views are made once and kept, so later builds mostly hand them new sizes.
 */
#include "widgets/table/table_view.h"

#include "event/event_manager.h"
#include "helper/log.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "system/system.h"
#include "views/collection_events.h"
#include "views/item_list_view.h"
#include "views/measured_view.h"
#include "views/pointer_hover.h"
#include "views/render_view_host.h"
#include "views/scroll_view.h"
#include "views/view_factory.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/scrollbar/scrollbar_view.h"
#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/header/cell/table_header_cell_view.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/header/table_header_view.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/row/cell/table_row_cell_view.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/table/row/table_row_view.h"
#include "widgets/table/table_model.h"
#include "widgets/table/table_paging_view.h"

#include <QEasingCurve>
#include <QPointer>

#include <cmath>
#include <exception>

namespace vyn {

namespace {

/// Lays its child out free of any constraint and takes no room; it paints nothing, so what it holds is
/// measured offstage.
class RenderTableMeasuring final : public RenderContainerBox {
protected:
    void performLayout() override {
        for (std::size_t i = 0; i < childCount(); ++i)
            childAt(i).layout(BoxConstraints{});
        setSize(constraints().smallest());
    }
    Size computeDryLayout(const BoxConstraints& constraints) override { return constraints.smallest(); }

public:
    void paint(PaintContext&, const Offset&) override {}
    bool hitTest(HitTestResult&, const Offset&) override { return false; }
};

// Takes the part after the last dot, so "t1.busy" gives "busy"; a key without a dot is returned
// whole.
QString tablePropertyOfKey(const QString& key) {
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? key : key.mid(dot + 1);
}

const QString kTableViewCaller = QStringLiteral("View");

} // namespace

TableView::TableView(std::shared_ptr<TableModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_table(std::move(model)) {
    registerEvents();
    // After every move of the rows or the columns the button under the pointer is the hovered one.
    m_hoverListeners = {m_vertical.addListener([this] { hoverUnderPointer(*this); }),
                        m_horizontal.addListener([this] { hoverUnderPointer(*this); })};
}

TableView::~TableView() {
    // The rows go below, and their area may tell of a last move.
    m_vertical.removeListener(m_hoverListeners.first);
    m_horizontal.removeListener(m_hoverListeners.second);
    *m_alive = false;
    removeEvents();
    // The views that follow the scroll controllers go before the controllers do.
    delete m_vbar;
    // The header and the row list were created as children of m_scroll, so Qt deletes them along
    // with it.
    delete m_scroll;
    // This view made the busy model in build, so it also ends it.
    if (m_busyModel)
        m_busyModel->dispose();
}

TableModel* TableView::table() const {
    return m_table.get();
}

void TableView::registerEvents() {
    if (!m_events.attach(m_table.get()))
        return;
    // Handlers hold m_alive weakly. It goes with the view, so a handler called after that finds
    // the pointer expired and does not touch this.
    const std::weak_ptr<bool> alive = m_alive;
    const auto guard = [this, alive](auto handler) {
        return [this, alive, handler](const EventPtr& event) {
            if (!alive.expired())
                (this->*handler)(event);
        };
    };
    m_events.add(EventTypes::scroll, {this, QStringLiteral("onScroll")}, guard(&TableView::onScroll));
    // A QCoro task starts running at the call, so dropping the task that onExport returns does not
    // stop the export. The same holds for onComplete below.
    m_events.add(EventTypes::export_, {this, QStringLiteral("onExport")},
                 [this, alive](const EventPtr& event) {
                     if (!alive.expired())
                         onExport(event);
                 });
    m_events.add(EventTypes::complete, {this, QStringLiteral("onComplete")},
                 [this, alive](const EventPtr& event) {
                     if (!alive.expired())
                         onComplete(event);
                 });
    m_events.add(EventTypes::scrollto, {this, QStringLiteral("onScrollTo")}, guard(&TableView::onScrollTo),
                 0);
}

void TableView::removeEvents() {
    m_events.clear();
}

void TableView::onModelChange(const QString& property, const Value& value) {
    Q_UNUSED(value);
    try {
        // The busy view follows the busy flag itself.
        const QString name = tablePropertyOfKey(property);
        if (name == QLatin1String("busy"))
            return;
        // Another page starts at its first row.
        if (name == QLatin1String("page") || name == QLatin1String("pagesize"))
            m_vertical.jumpTo(0);
        // The cells read what they inherit of the table's placing when they build, and the rows and the
        // header keep their cell views: those build again.
        if (name == QLatin1String("halign") || name == QLatin1String("valign") ||
            name == QLatin1String("center") || name == QLatin1String("wrap")) {
            // The rows learn of the change through this count, which rowSlotView copies into their
            // geometry; the header's cells are marked directly.
            ++m_cellLook;
            if (m_header)
                for (auto* cell : m_header->findChildren<TableHeaderCellView*>(Qt::FindDirectChildrenOnly))
                    cell->markNeedsBuild();
        }
        markNeedsBuild();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kTableViewCaller);
    }
}

TableRowView* TableView::rowView(int slot) const {
    return m_rows ? dynamic_cast<TableRowView*>(m_rows->viewAt(slot)) : nullptr;
}

// ---- Measuring

void TableView::setMeasuredWidth(int index, double width) {
    // The first measure of a column is taken as it is, a later one only when it is wider. A header
    // cell of 80 gives 80; a row cell of 120 then raises it to 120, while one of 60 changes
    // nothing. A width set on the header cell replaces the measured number in both cases.
    TableModel& t = *m_table;
    std::optional<double> fixed;
    const TableHeaderModel* header = t.header();
    if (header && index < int(header->cells().size()))
        fixed = header->cells()[size_t(index)]->width();
    // Against the width the column was given: one shrunk to the space of the moment is no measure.
    const auto& given = t.givenWidths();
    const auto found = given.find(index);
    if (found == given.end())
        t.giveWidth(index, fixed.value_or(width));
    else if (width > found->second)
        t.giveWidth(index, fixed.value_or(width));
}

// The header grows to its tallest cell and never shrinks here. A sorting column adds
// kIndicatorWidth to its width, and the row measure below adds the same, so that the two compare
// on equal terms.
void TableView::onProxyHeaderCellSize(const Size& size, int index) {
    TableModel& t = *m_table;
    double& height = t.heights()[QStringLiteral("header")];
    height = std::max(height, size.height);
    const TableHeaderModel* header = t.header();
    const bool sorts =
        header && index < int(header->cells().size()) && header->cells()[size_t(index)]->sortField();
    setMeasuredWidth(index, size.width + (sorts ? TableHeaderCellView::kIndicatorWidth : 0));
}

// The tallest cell of the one measured row sets the height for all rows: build uses it as the
// list's fixed item extent, and rowSlotView puts it in each row's geometry.
void TableView::onProxyRowCellSize(const Size& size, int index) {
    TableModel& t = *m_table;
    double& height = t.heights()[QStringLiteral("row")];
    height = std::max(height, size.height);
    const TableHeaderModel* header = t.header();
    // A cell where the header has none raises the row only.
    if (!header || index >= int(header->cells().size()))
        return;
    const bool sorts = bool(header->cells()[size_t(index)]->sortField());
    setMeasuredWidth(index, size.width + (sorts ? TableHeaderCellView::kIndicatorWidth : 0));
}

// Storing the size is what ends the first pass: the build requested here no longer returns the
// measuring header but goes on to the table itself.
void TableView::onProxyHeaderSize(const Size& size) {
    m_table->measuredHeaderSize = size;
    markNeedsBuild();
}

void TableView::onProxyRowSize(const Size& size) {
    m_table->measuredRowSize = size;
    markNeedsBuild();
}

// deleteLater leaves the views alive until the event loop runs, so the list must be emptied here;
// otherwise a later call would reach views already deleted.
void TableView::dropMeasuringViews() {
    for (MeasuredView* view : m_measuring)
        view->deleteLater();
    m_measuring.clear();
}

std::unique_ptr<RenderBox> TableView::buildMeasuringHeader() {
    dropMeasuringViews();
    auto measuring = std::make_unique<RenderTableMeasuring>();
    // A table without a header measures no cells, yet the closing view below is still mounted: its
    // report sets measuredHeaderSize, and build keeps returning this tree until that is set.
    const TableHeaderModel* header = m_table->header();
    const auto cells = header ? header->cells() : std::vector<std::shared_ptr<TableHeaderCellModel>>{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The builder below captures this copy of the pointer, which keeps the cell model alive as
        // long as the view may build from it.
        const std::shared_ptr<TableHeaderCellModel> cell = cells[i];
        auto* view = new MeasuredView(
            [this](const Size& size, const std::any& data) {
                // The column travels as the std::any passed beside the callback. It must be stored
                // as an int, hence int(i): std::any_cast throws on any other type, std::size_t
                // included.
                onProxyHeaderCellSize(size, std::any_cast<int>(data));
            },
            int(i),
            [cell](MeasuredView& self, const BoxConstraints&) -> std::unique_ptr<RenderBox> {
                std::unique_ptr<RenderBox> node = self.nodeOf(cell);
                if (!node)
                    return nullptr;
                // Only sizes above zero constrain the cell. A width of 120 with no height fixes
                // the width and leaves the height to the content; a width of 0 counts as none.
                const auto w = cell->width();
                const auto h = cell->height();
                if (w.value_or(0) > 0 || h.value_or(0) > 0)
                    node = std::make_unique<RenderConstrainedBox>(
                        BoxConstraints::tightFor(w.value_or(0) > 0 ? w : std::nullopt,
                                                 h.value_or(0) > 0 ? h : std::nullopt),
                        std::move(node));
                return node;
            },
            this);
        view->hide();
        m_measuring.push_back(view);
        measuring->addChild(view->mount());
    }
    // Last: it reports after the cells, once the header is known.
    auto* whole = new MeasuredView([this](const Size& size, const std::any&) { onProxyHeaderSize(size); }, {},
                                   header ? std::static_pointer_cast<WidgetModel>(
                                                const_cast<TableHeaderModel*>(header)->shared_from_this())
                                          : nullptr,
                                   this);
    whole->hide();
    m_measuring.push_back(whole);
    measuring->addChild(whole->mount());
    return measuring;
}

// Does not drop earlier measuring views, as build has done so before it gets here. Cells are added
// in column order and the closing view after them.
std::unique_ptr<RenderBox> TableView::buildMeasuringRow(const std::shared_ptr<TableRowModel>& row) {
    auto measuring = std::make_unique<RenderTableMeasuring>();
    for (std::size_t j = 0; j < row->cells().size(); ++j) {
        auto* view = new MeasuredView(
            [this](const Size& size, const std::any& data) {
                onProxyRowCellSize(size, std::any_cast<int>(data));
            },
            int(j), std::static_pointer_cast<WidgetModel>(row->cells()[j]), this);
        view->hide();
        m_measuring.push_back(view);
        measuring->addChild(view->mount());
    }
    auto* whole = new MeasuredView([this](const Size& size, const std::any&) { onProxyRowSize(size); }, {},
                                   MeasuredView::ChildBuilder([](MeasuredView&, const BoxConstraints&) {
                                       // An empty box is enough: build asks only whether
                                       // measuredRowSize is set, and the row height itself comes
                                       // from the cells.
                                       return WidgetView::emptyBox();
                                   }),
                                   this);
    whole->hide();
    m_measuring.push_back(whole);
    measuring->addChild(whole->mount());
    return measuring;
}

// ---- The rows

WidgetView* TableView::rowSlotView(int slot, WidgetView* recycled, QWidget* parent) {
    // Supplies the list with the view for one slot. A record slot gets its row from the model, a
    // filler slot an empty row, and any other slot null, as does a slot for which the model has no
    // row.
    TableModel& t = *m_table;
    const TablePaging::Slot what = m_pagingState.slot(slot);
    std::shared_ptr<TableRowModel> row;
    if (what.kind == TablePaging::SlotKind::record) {
        // The casts here and below hold because the list's views come from this function, which
        // makes nothing but TableRowView.
        const auto* shown = recycled ? static_cast<TableRowView*>(recycled)->row() : nullptr;
        row = t.getRowModel(what.record, shown);
    } else if (what.kind == TablePaging::SlotKind::filler) {
        // Fillers are kept by slot, so a slot asked for again before the next build gets the same
        // row. A null from getEmptyRowModel is stored too, but asked for again the next time.
        auto& filler = m_fillers[slot];
        if (!filler) {
            filler = t.getEmptyRowModel();
            if (filler)
                filler->setIndex(slot);
        }
        row = filler;
    }
    if (!row)
        return nullptr;
    // Widths and paddings are read at this moment. That works because build fits the columns
    // before it calls reload on the list.
    TableRowGeometry geometry;
    geometry.slot = slot;
    geometry.height = t.heights()[QStringLiteral("row")];
    geometry.widths = t.widths();
    geometry.paddings = t.paddings();
    geometry.look = m_cellLook;
    auto* view = recycled ? static_cast<TableRowView*>(recycled) : new TableRowView(row, parent);
    view->show(row, geometry);
    return view;
}

// Entries can be null where the model had no empty row to give.
void TableView::dropFillers() {
    for (auto& [slot, row] : m_fillers)
        if (row)
            row->dispose();
    m_fillers.clear();
}

// ---- The build

std::unique_ptr<RenderBox> TableView::build(const BoxConstraints& constraints) {
    TableModel& t = *m_table;
    // Cleared here as well as in calculatePadding, because the early returns below never get that
    // far and would leave the paddings of an earlier fit.
    t.paddings().clear();
    // The columns shrink from the widths they were given, each time anew.
    t.restoreGivenWidths();
    onLayout(constraints);
    // The table's own height comes first, then the limit of the surroundings, and the model's
    // default when there is no limit.
    const double height =
        t.height() ? *t.height()
                   : (constraints.hasBoundedHeight() ? constraints.maxHeight : t.myMaxHeightOrDefault());
    if (!t.visible()) {
        dropMeasuringViews();
        return emptyBox();
    }
    if (!t.measuredHeaderSize)
        return buildMeasuringHeader();
    // A row measure still under way is dropped too; it starts again further down as long as
    // measuredRowSize is unset.
    dropMeasuringViews();

    const double content = t.getContentWidth();
    const double available = constraints.hasBoundedWidth() ? constraints.maxWidth : content;
    // Columns of 500 in all with 620 available have 120 to share out as padding; with 400
    // available the spare is -100 and they shrink by a fifth. With no bound on the width,
    // available equals content and nothing changes.
    t.calculatePadding(available - content);
    // The columns were given back their full widths above, so a shrink happens at every build: the
    // scrolled width must follow the shrunk columns, or it keeps a blank strip and a scroll bar.
    const double C = std::max(t.getContentWidth(), available);
    // After a shrink the overflow comes from rounding. Three columns of 101 in a width of 302
    // become 100.67 each and round back to 101, so C is 303 and kGap is kept free below the rows.
    const double gap = (C == 0 || available <= 0 || available >= C) ? 0 : kGap;
    // The rows start under the header as it is drawn.
    const double headerHeight =
        TableHeaderView::drawnHeight(t.header(), t.heights()[QStringLiteral("header")]);
    const double rowHeight = t.heights()[QStringLiteral("row")];
    const double footer = t.paged() ? t.heights()[QStringLiteral("footer")] : 0;
    const double rows = height - headerHeight - footer - gap;
    // A table of 400 with a header of 40 and a footer of 30 leaves 330, so rows of 32 fit 10
    // times. A row height of zero would divide by zero and counts as no rows.
    m_rowsThatFit = rowHeight > 0 ? int(std::floor(rows / rowHeight)) : 0;
    // Needs m_rowsThatFit, so it comes after the heights are settled. The slots of the list, the
    // fillers and the paging controls all follow from this state.
    m_pagingState = TablePaging::of(t, m_rowsThatFit);
    // Kept as members because the scroll view's builder, made only once, runs again later and must
    // see the sizes of the latest build.
    m_contentWidth = C;
    m_headerHeight = headerHeight;
    m_rowsHeight = std::max(0.0, rows);
    m_gap = gap;
    // A slot that held a filler may now hold a record, so the empty rows of the last build are not
    // carried over.
    dropFillers();

    const bool drags = t.draggable() || t.hasOnpulldown();
    ProperScrollBehavior behavior;
    if (drags)
        behavior = behavior.withDragDevices(ProperScrollBehavior::touchAndMouse());

    if (!m_scroll) {
        ScrollView::Options options;
        options.axis = Axis::horizontal;
        options.controller = &m_horizontal;
        options.behavior = behavior;
        // The rows leave a gap above the bottom edge for the bar while the columns overflow.
        options.barOverContent = true;
        m_scroll = new ScrollView(
            options,
            [this](ScrollView& self, const BoxConstraints&) -> std::unique_ptr<RenderBox> {
                // Reads the members anew at each run. The header and the rows are created after
                // this builder, with m_scroll as their parent, which is why both are checked for
                // null.
                const double headerH = m_headerHeight;
                auto column = std::make_unique<RenderLayers>();
                // This empty layer carries the full scrolled size, including the gap that neither
                // the header nor the rows cover.
                column->addLayer(std::make_unique<RenderConstrainedBox>(
                    BoxConstraints::tight({m_contentWidth, headerH + m_rowsHeight + m_gap}), emptyBox()));
                const double w = m_contentWidth;
                const double rowsH = m_rowsHeight;
                if (m_header)
                    column->addLayer(self.nodeOf(*m_header), [w, headerH](const Size&) {
                        return Rect{0, 0, w, headerH};
                    });
                if (m_rows)
                    column->addLayer(self.nodeOf(*m_rows), [w, headerH, rowsH](const Size&) {
                        return Rect{0, headerH, w, rowsH};
                    });
                return column;
            },
            this);
    }
    if (!m_header && t.header()) {
        m_header = dynamic_cast<TableHeaderView*>(ViewFactory::create(
            std::static_pointer_cast<WidgetModel>(t.header()->shared_from_this()), m_scroll));
    }
    // Runs at every build, since the widths and paddings were just computed again even when the
    // header view is an old one.
    if (m_header)
        m_header->setColumns(headerHeight, t.widths(), t.paddings());

    ItemListView::Options listOptions;
    listOptions.itemExtent = rowHeight;
    // A row beyond each end is ready when scrolling starts; more would only be laid out unseen.
    listOptions.cacheExtent = rowHeight;
    listOptions.controller = &m_vertical;
    // The table draws the rows' scroll bar itself.
    listOptions.behavior = behavior.withScrollbars(false);
    if (t.hasOnpulldown())
        listOptions.onRefresh = PullToRefresh::runningOnPull(t);
    if (!m_rows) {
        ItemListView::Delegate delegate;
        // Counts from the member rather than from a copy, so a reload after the page changes sees
        // the new number of slots.
        delegate.count = [this] { return m_pagingState.slotCount(); };
        delegate.viewFor = [this](int slot, WidgetView* recycled, QWidget* parent) {
            return rowSlotView(slot, recycled, parent);
        };
        delegate.onShown = [this](const ItemRange& shown) {
            if (shown.count() == 0)
                return;
            // The rows of records far from the window go; edited and selected ones stay.
            const qint64 first = (m_pagingState.currentPage() - 1) * m_pagingState.slotPageSize();
            // Slots count from the top of the page, records from the start of the data. On page 3
            // with 20 slots a page, first is 40, so slot 5 stands for record 45.
            m_table->retainRows(int(first + shown.first), int(first + shown.last), 0);
        };
        m_rows = new ItemListView(listOptions, delegate, m_scroll);
    } else if (m_rows->options().itemExtent != rowHeight ||
               bool(m_rows->options().onRefresh) != bool(listOptions.onRefresh)) {
        // Reached only when the row height changed or a refresh handler appeared or went away; one
        // handler is not compared with another.
        m_rows->setOptions(listOptions);
    }
    // Needed even when the options stay the same: the rows take their widths, paddings and look
    // from rowSlotView, and these may have changed.
    m_rows->reload();
    // The builder of m_scroll reads the member sizes set above, so it has to run again to place
    // the header and the rows by them.
    m_scroll->markNeedsBuild();

    auto layers = std::make_unique<RenderLayers>(true);
    layers->addLayer(emptyBox());
    const double width = available;
    const double scrolled = height - footer;
    layers->addLayer(m_scroll->mount(), [width, scrolled](const Size&) {
        return Rect{0, 0, width, scrolled};
    });

    // Measuring the cells of the first row shown, once.
    if (!t.measuredRowSize && t.recordCount() > 0) {
        // Unlike the header's pass, this one runs beside the table already laid out. If slot 0
        // holds no record, nothing is measured and a later build tries again.
        const TablePaging::Slot first = m_pagingState.slot(0);
        if (first.kind == TablePaging::SlotKind::record)
            if (const auto row = t.getRowModel(first.record))
                layers->addLayer(buildMeasuringRow(row), [](const Size&) { return Rect{0, 0, 0, 0}; });
    }

    if (t.measuredRowSize) {
        // The rows of the page shown: a page whose rows fit, or an empty one, has nothing to scroll.
        const double extent = double(m_pagingState.pageRecordCount()) * rowHeight;
        // Fillers do not count. With 330 for the rows at 32 each, 12 records make 384 and need the
        // bar, while 10 make 320 and do not.
        if (extent > m_rowsHeight) {
            if (!m_vbar)
                m_vbar = new ScrollbarView(Direction::vertical, &m_vertical, m_rowsHeight, extent, rowHeight,
                                           this);
            else
                m_vbar->reconfigure(&m_vertical, m_rowsHeight, extent, rowHeight);
            const double thickness = m_vbar->thickness();
            const double rowsH = m_rowsHeight;
            layers->addLayer(m_vbar->mount(), [thickness, headerHeight, rowsH](const Size& box) {
                return Rect{box.width - thickness, headerHeight, thickness, rowsH};
            });
        } else if (m_vbar) {
            // The bar is hidden rather than deleted, so a longer page can reconfigure and reuse
            // it.
            m_vbar->hide();
        }
    }

    // Made and kept up to date even when the table is not paged; then it is only hidden and the
    // footer takes no height.
    if (!m_paging)
        m_paging = new TablePagingView(m_table, this);
    m_paging->setPaging(m_pagingState);
    if (t.paged()) {
        layers->addLayer(m_paging->mount(), [footer](const Size& box) {
            return Rect{0, box.height - footer, box.width, footer};
        });
    } else {
        m_paging->hide();
    }

    if (!m_busy) {
        BusyModel::Options options;
        options.visible = t.busy();
        // With a scope the busy model is tied to the observable of the table's own busy attribute,
        // which is why onModelChange can leave that property alone. Without one it starts from the
        // value read here.
        if (const auto scope = t.scope())
            options.observable = scope->observable(t.attributeKey(QStringLiteral("busy")));
        m_busyModel = std::make_shared<BusyModel>(&t, options);
        m_busy = new BusyView(m_busyModel, this);
    }
    // Added after the other layers and given the whole box, the footer included.
    layers->addLayer(
        m_busy->mount(),
        [](const Size& box) {
            return Rect{0, 0, box.width, box.height};
        },
        true);
    return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({width, height}), std::move(layers));
}

// ---- Events

void TableView::onScroll(const EventPtr& event) {
    scrollCollectionBy(event, &m_vertical, &m_horizontal, kTableViewCaller);
}

void TableView::onScrollTo(const EventPtr& event) {
    const auto id = event->parameter(QStringLiteral("id"));
    if (!id)
        return;
    TableModel& t = *m_table;
    // Only an element inside this table makes it the table's: other elements of the page can still be
    // scrolled to.
    std::optional<int> record;
    WidgetModel* found = nullptr;
    // Looks only at rows already in the cache, so an element in a row not yet built is not found.
    // The search ends at the first match, and record is set only when the match lies in a row.
    for (int index = 0; index < t.recordCount() && !found; ++index) {
        TableRowModel* row = t.cachedRow(index);
        if (!row)
            continue;
        found = row->id() == *id ? row : row->findDescendantOfExactType(nullptr, *id);
        if (found)
            record = index;
    }
    // The prototype row is never shown: what it holds is found in the rows built from it.
    for (const WidgetModel::Ptr& child : t.children()) {
        if (found)
            break;
        if (child.get() == t.prototypeRow())
            continue;
        found = child->id() == *id ? child.get() : child->findDescendantOfExactType(nullptr, *id);
    }
    if (!found)
        return;
    // Marked only after a match; with no id or no match the event stays open to other listeners.
    event->setHandled();
    if (record) {
        const qint64 first = (m_pagingState.currentPage() - 1) * m_pagingState.slotPageSize();
        const double rowHeight = t.heights()[QStringLiteral("row")];
        // The offset is worked out from the record's place on the page, so the row needs no view
        // yet. On page 2 of 20 rows, record 27 is row 7, at 224 for rows of 32.
        scrollCollectionTo(m_vertical, double(*record - first) * rowHeight, rowHeight, m_rowsHeight);
        return;
    }
    // Elements outside the rows, such as those in the header, have no record to compute an offset
    // from and are brought into view by their own view.
    revealCollectionView(*this, found);
}

QCoro::Task<> TableView::onExport(EventPtr event) {
    // The function captures nothing and reads the data from the table it is handed, so it does not
    // rely on this view.
    return exportRowsOf(std::move(event), m_table, [](const TableModel& alive) { return alive.data(); });
}

QCoro::Task<bool> TableView::onComplete(EventPtr event) {
    // An id that names another element leaves the event unhandled and answers true. No id, or an
    // empty one, addresses this table.
    const auto id = event->parameter(QStringLiteral("id"));
    if (event->parameters() && id && !id->isEmpty() && *id != m_table->id())
        co_return true;
    event->setHandled();
    try {
        // Comes before any completing. A failure here is logged and does not stop the completion.
        WidgetModel::unfocus();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kTableViewCaller);
    }
    // Held by the coroutine itself: the view may go during an await, and after the first one only
    // locals are used, never this.
    const std::shared_ptr<TableModel> table = m_table;
    // An event sent from within a row completes that row alone: the source is the row itself or
    // the nearest row above it. Otherwise the whole table is completed.
    const WidgetModel::Ptr source = event->model();
    TableRowModel* row = source ? (WidgetModel::isExactly<TableRowModel>(source.get())
                                       ? static_cast<TableRowModel*>(source.get())
                                       : source->findAncestorOfExactType<TableRowModel>())
                                : nullptr;
    if (row) {
        const auto keep = std::static_pointer_cast<TableRowModel>(row->shared_from_this());
        // onComplete runs only after complete has succeeded; a refusal ends here with false.
        if (!co_await keep->complete())
            co_return false;
        co_return co_await keep->onComplete();
    }
    if (!co_await table->complete())
        co_return false;
    co_return co_await table->onComplete();
}

// Pairs each model with its view. Build relies on the header's pair: it casts what the factory
// returns to TableHeaderView and would have no header from another type.
void registerTableViews() {
    ViewFactory::registerView<TableModel, TableView>();
    ViewFactory::registerView<TableHeaderModel, TableHeaderView>();
    ViewFactory::registerView<TableHeaderCellModel, TableHeaderCellView>();
    ViewFactory::registerView<TableRowModel, TableRowView>();
    ViewFactory::registerView<TableRowCellModel, TableRowCellView>();
}

} // namespace vyn
