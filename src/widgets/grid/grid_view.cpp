/*
 * Shows a grid as a scrolling list of lines, each line holding several items. The first build has
 * no measured size, so it mounts a measuring item instead; when that reports its size, the view
 * builds again, works out the layout and creates the list. The list asks for line views as it
 * scrolls, and these read the layout and the items back from the grid view. The layout, the
 * viewport length and the scroll controller are shared by the lines, the shadows and the scroll
 * events, so they have to outlive those child views.
 */
#include "widgets/grid/grid_view.h"

#include "event/event_manager.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "system/system.h"
#include "views/collection_events.h"
#include "views/item_list_view.h"
#include "views/measured_view.h"
#include "views/pointer_hover.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/scrollshadow/scroll_shadow_view.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/text/text_model.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace vyn {

namespace {

const QString kGridViewCaller = QStringLiteral("table.View");
// Replaces an item size of 0 as the divisor when items are fitted to a line: an extent of 800 then
// gives 5 per line.
constexpr double kGridZeroItem = 160;

/// One line of a grid: the items of its positions side by side (a column of them in a sideways grid),
/// sharing its length equally; positions past the last item stay empty.
class GridLineView final : public WidgetView {
public:
    // A line has no model of its own and passes null to the base. It reads everything through the
    // owner reference, so the grid view has to outlive it.
    GridLineView(GridView& owner, int line, QWidget* parent)
        : WidgetView(nullptr, parent)
        , m_owner(owner)
        , m_line(line) {}

    void setLine(int line) {
        if (line == m_line)
            return;
        m_line = line;
        markNeedsBuild();
    }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override {
        GridModel& grid = *m_owner.grid();
        const GridLayout& layout = m_owner.layout();
        const bool horizontal = grid.horizontal();
        const Size box = constraints.biggest();
        auto layers = std::make_unique<RenderLayers>();
        layers->addLayer(std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(box), emptyBox()));
        // The line is divided by the number of places, not by the item width: 330 wide with 3
        // places gives 110 each, even for items 100 wide. The lower bound of 1 prevents a division
        // by zero.
        const double share = (horizontal ? box.height : box.width) / std::max(1, layout.perLine);
        const int count = grid.itemCount();
        // A place takes back the item it showed when that one is spare, so its item view stays.
        m_shown.resize(size_t(std::max(0, layout.perLine)));
        for (int k = 0; k < layout.perLine; ++k) {
            const int position = m_line * layout.perLine + k;
            if (position >= count)
                break;
            const auto item = grid.getItemModel(position, m_shown[size_t(k)]);
            m_shown[size_t(k)] = item.get();
            if (!item)
                continue;
            std::unique_ptr<RenderBox> node = childNode(item);
            if (!node)
                continue;
            // Captured by value, because the layer keeps this function after the loop's variables
            // are gone.
            layers->addLayer(std::move(node), [share, k, horizontal](const Size& size) {
                return horizontal ? Rect{0, k * share, size.width, share}
                                  : Rect{k * share, 0, share, size.height};
            });
        }
        return layers;
    }

    /// The line draws its items and their texts, as a table's row draws its cells.
    bool paintsLeaves() const override { return true; }
    void paintEvent(QPaintEvent* event) override {
        WidgetView::paintEvent(event);
        // Opened only after the base has painted, since Qt allows one active painter on a widget
        // at a time.
        QPainter painter(this);
        paintLeaves(painter, event->region());
    }

private:
    GridView& m_owner;
    int m_line;
    // The item each place showed (compared only, never used).
    std::vector<const WidgetModel*> m_shown;
};

} // namespace

// Works out the item size, the items per line and the number of lines. For 9 items in 400 by 300
// with no sizes given, the root is 4, an item is 100 by 75, an upright grid fits 4 to a line, and
// 3 lines result.
GridLayout GridLayout::of(int count, bool horizontal, const Size& available, std::optional<double> gridWidth,
                          std::optional<double> gridHeight, std::optional<double> firstWidth,
                          std::optional<double> firstHeight) {
    GridLayout out;
    // The added 1 keeps the divisor at 1 or more, even with no items.
    const double root = std::sqrt(double(std::max(0, count))) + 1;
    double extentWidth = gridWidth.value_or(available.width);
    double extentHeight = gridHeight.value_or(available.height);
    out.itemWidth = firstWidth.value_or(available.width / root);
    out.itemHeight = firstHeight.value_or(available.height / root);
    double per = 1;
    if (horizontal) {
        // The extent across the scroll axis is widened to hold at least one item, so an item
        // larger than the grid still gets a line.
        extentHeight = std::max(extentHeight, out.itemHeight);
        per = std::floor(extentHeight / (out.itemHeight == 0 ? kGridZeroItem : out.itemHeight));
    } else {
        extentWidth = std::max(extentWidth, out.itemWidth);
        per = std::floor(extentWidth / (out.itemWidth == 0 ? kGridZeroItem : out.itemWidth));
    }
    // An unbounded extent makes the quotient infinite or NaN, and the line then holds one item.
    // The cap of a million keeps the conversion to int in range.
    out.perLine = std::isfinite(per) && per >= 1 ? int(std::min(per, 1e6)) : 1;
    // Rounds up so that a partly filled last line counts: 10 items at 4 per line give (10 + 3) / 4
    // = 3.
    out.lines = count <= 0 ? 0 : (count + out.perLine - 1) / out.perLine;
    return out;
}

// The base receives a copy of the pointer before the member takes it by move; bases are
// initialized first, so the order is sound.
GridView::GridView(std::shared_ptr<GridModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_grid(std::move(model)) {
    m_grid->setClean();
    registerEvents();
    // After every move of the items the button under the pointer is the hovered one.
    m_hoverListener = m_controller.addListener([this] { hoverUnderPointer(*this); });
}

GridView::~GridView() {
    // The items go below, and their area may tell of a last move.
    m_controller.removeListener(m_hoverListener);
    *m_alive = false;
    removeEvents();
    // The views that follow the controller go before it does.
    delete m_shadowLeading;
    delete m_shadowTrailing;
    // Deleted by hand, because QWidget deletes its children only after the members of this class
    // are gone, and the lines refer to those members. The measuring view likewise goes before the
    // item it shows is disposed.
    delete m_lines;
    delete m_measuring;
    if (m_measureItem)
        m_measureItem->dispose();
    if (m_error)
        m_error->dispose();
    if (m_busyModel)
        m_busyModel->dispose();
}

void GridView::registerEvents() {
    if (!m_events.attach(m_grid.get()))
        return;
    // The handlers test this pointer before they touch the view, so a call that arrives after the
    // view is gone does nothing.
    const std::weak_ptr<bool> alive = m_alive;
    m_events.add(EventTypes::scroll, {this, QStringLiteral("onScroll")},
                 [this, alive](const EventPtr& event) {
                     if (!alive.expired())
                         onScroll(event);
                 });
    m_events.add(EventTypes::export_, {this, QStringLiteral("onExport")},
                 [this, alive](const EventPtr& event) {
                     if (!alive.expired())
                         onExport(event);
                 });
    m_events.add(
        EventTypes::scrollto, {this, QStringLiteral("onScrollTo")},
        [this, alive](const EventPtr& event) {
            if (!alive.expired())
                onScrollTo(event);
        },
        0);
}

void GridView::removeEvents() {
    m_events.clear();
}

// A change of the item list refreshes the lines at once. The layout itself is worked out again
// only in `build`, so until then the line count is that of the last build.
void GridView::onModelChange(const QString& property, const Value& value) {
    if (property == QLatin1String("list") && m_lines)
        m_lines->reload();
    WidgetView::onModelChange(property, value);
}

// Gives the list the view of one line, or null outside the layout. A recycled line view is moved
// to the new line; any other case makes a new one under `parent`.
WidgetView* GridView::lineView(int line, WidgetView* recycled, QWidget* parent) {
    if (line < 0 || line >= m_layout.lines)
        return nullptr;
    if (auto* view = dynamic_cast<GridLineView*>(recycled)) {
        view->setLine(line);
        // `setLine` returns early when the number is the same, yet the items behind that line may
        // have changed, so a build is requested in either case.
        view->markNeedsBuild();
        return view;
    }
    return new GridLineView(*this, line, parent);
}

// Lays out one item made from the prototype to learn its size. The item and its view are made on
// the first call and kept. The reported size is stored in the model and triggers a build, which
// then goes on to the real lines.
std::unique_ptr<RenderBox> GridView::buildMeasuring() {
    if (!m_measuring) {
        if (!m_measureItem)
            m_measureItem = GridItemModel::fromXml(m_grid.get(), m_grid->prototype());
        if (!m_measureItem) {
            // The prototype cannot be built: the grid says so instead of showing nothing.
            if (!m_error) {
                TextModel::Options face;
                face.value = QStringLiteral("Error Prototyping GridModel");
                m_error = std::make_shared<TextModel>(m_grid.get(), QString(), face);
            }
            std::unique_ptr<RenderBox> text = childNode(m_error);
            return text ? std::move(text) : emptyBox();
        }
        const std::weak_ptr<bool> alive = m_alive;
        m_measuring = new MeasuredView(
            [this, alive](const Size& size, const std::any&) {
                if (alive.expired())
                    return;
                m_grid->measuredSize = size;
                markNeedsBuild();
            },
            {}, std::static_pointer_cast<WidgetModel>(m_measureItem), this);
        m_measuring->hide();
    }
    auto layers = std::make_unique<RenderLayers>();
    layers->addLayer(emptyBox());
    const double inf = std::numeric_limits<double>::infinity();
    layers->addLayer(
        m_measuring->mount(),
        [inf](const Size&) {
            // An unbounded place lets the item take its own size instead of being held to the
            // grid's.
            return Rect{0, 0, inf, inf};
        },
        true);
    return layers;
}

// Chooses between measuring and showing. The size lives in the model, so a later view of the same
// model skips the measuring, while an empty grid returns to it.
std::unique_ptr<RenderBox> GridView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    GridModel& model = *m_grid;
    if (!model.visible())
        return emptyBox();
    const int count = model.itemCount();
    if (!model.measuredSize || count == 0) {
        if (m_lines)
            m_lines->hide();
        return buildMeasuring();
    }
    const bool horizontal = model.horizontal();
    const Size available{constraints.hasBoundedWidth() ? constraints.maxWidth : model.myMaxWidthOrDefault(),
                         constraints.hasBoundedHeight() ? constraints.maxHeight
                                                        : model.myMaxHeightOrDefault()};
    // May be null, in which case both sizes are left out and the layout derives them from the
    // space and the item count.
    const auto first = model.getItemModel(0);
    m_layout = GridLayout::of(count, horizontal, available, model.width(), model.height(),
                              first ? first->width() : std::nullopt, first ? first->height() : std::nullopt);
    // The length along the scroll axis, kept for `onScrollTo`.
    m_viewport = horizontal ? available.width : available.height;

    ProperScrollBehavior behavior;
    if (model.draggable() || model.hasOnpulldown())
        behavior = behavior.withDragDevices(ProperScrollBehavior::touchAndMouse());
    ItemListView::Options options;
    options.axis = horizontal ? Axis::horizontal : Axis::vertical;
    options.ordinaryWheelTurnsSideways = true;
    // At least 1, so that an item size of 0 still gives each line some length to scroll by.
    options.itemExtent = std::max(1.0, horizontal ? m_layout.itemWidth : m_layout.itemHeight);
    options.controller = &m_controller;
    options.behavior = behavior;
    if (model.hasOnpulldown())
        options.onRefresh = PullToRefresh::runningOnPull(model);
    if (!m_lines) {
        ItemListView::Delegate delegate;
        // The delegate reads the layout at each call instead of copying it, so the list made on
        // the first pass also serves later layouts; those only need new options and a reload.
        delegate.count = [this] { return m_layout.lines; };
        delegate.viewFor = [this](int line, WidgetView* recycled, QWidget* parent) {
            return lineView(line, recycled, parent);
        };
        // Turns lines into item positions: with 3 per line, a range from 2 to 5 becomes 6 to 15.
        // An empty range is passed over, which leaves the held items as they are.
        delegate.onShown = [this](const ItemRange& shown) {
            if (shown.count() > 0)
                m_grid->retainItems(shown.first * m_layout.perLine, shown.last * m_layout.perLine, 0);
        };
        m_lines = new ItemListView(options, delegate, this);
    } else {
        m_lines->setOptions(options);
        m_lines->reload();
    }
    m_lines->show();
    // Every line lays its items out again: the item size may have changed.
    for (QWidget* child : m_lines->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* line = dynamic_cast<GridLineView*>(child))
            line->markNeedsBuild();

    // Made once. The model's busy state is read only here; with a scope, the indicator is also
    // given the observable behind it, so later changes do not depend on this block.
    if (!m_busy) {
        BusyModel::Options busy;
        busy.visible = model.busy();
        if (const auto scope = model.scope())
            busy.observable = scope->observable(model.attributeKey(QStringLiteral("busy")));
        m_busyModel = std::make_shared<BusyModel>(&model, busy);
        m_busy = new BusyView(m_busyModel, this);
    }
    auto layers = std::make_unique<RenderLayers>(true);
    layers->addLayer(m_lines->mount());
    // Read at each build: shadows at the ends of the axis tell that more lies beyond.
    if (model.scrollshadows()) {
        // Both shadows are made together, so the leading pointer alone tells whether the pair
        // exists, here and in the branch that hides them.
        if (!m_shadowLeading) {
            QColor color = ViewTheme::color(QStringLiteral("shadow"));
            if (!color.isValid())
                color = Qt::black;
            color.setAlphaF(0.35f);
            m_shadowLeading =
                new ScrollShadow(m_controller, QStringLiteral("top"), options.axis, color, this);
            m_shadowTrailing =
                new ScrollShadow(m_controller, QStringLiteral("bottom"), options.axis, color, this);
        }
        m_shadowLeading->show();
        m_shadowTrailing->show();
        layers->addLayer(m_shadowLeading->mount(),
                         RenderLayers::edge(options.axis, false, ScrollShadow::kDepth));
        layers->addLayer(m_shadowTrailing->mount(),
                         RenderLayers::edge(options.axis, true, ScrollShadow::kDepth));
    } else if (m_shadowLeading) {
        m_shadowLeading->hide();
        m_shadowTrailing->hide();
    }
    layers->addLayer(
        m_busy->mount(),
        [](const Size& size) {
            return Rect{0, 0, size.width, size.height};
        },
        true);
    // Where nothing bounds it, as in a scroller along its axis, the grid takes the screen's size.
    return addMargins(applyConstraints(std::move(layers), model.tightestOrKnownScreen()), model.marginTop(),
                      model.marginRight(), model.marginBottom(), model.marginLeft());
}

// ---- Events

void GridView::onScroll(const EventPtr& event) {
    scrollCollectionBy(event, &m_controller, &m_controller, kGridViewCaller);
}

void GridView::onScrollTo(const EventPtr& event) {
    const auto id = event->parameter(QStringLiteral("id"));
    if (!id)
        return;
    const CollectionElement found = m_grid->findElement(*id);
    if (!found.element)
        return;
    event->setHandled();
    if (found.index && m_layout.perLine > 0) {
        const double extent = m_grid->horizontal() ? m_layout.itemWidth : m_layout.itemHeight;
        scrollCollectionTo(m_controller, double(*found.index / m_layout.perLine) * extent, extent,
                           m_viewport);
        return;
    }
    revealCollectionView(*this, found.element);
}

// The row reader is given the model as an argument and captures nothing of the view.
QCoro::Task<> GridView::onExport(EventPtr event) {
    return exportRowsOf(std::move(event), m_grid, [](const GridModel& alive) { return alive.rowsValue(); });
}

// ---- An item

GridItemView::GridItemView(std::shared_ptr<GridItemModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    setCursor(Qt::PointingHandCursor);
    watchTapsThrough();
}

// Centres the item's children in the place its line gives it; an invisible item leaves that place
// empty.
std::unique_ptr<RenderBox> GridItemView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    auto* item = dynamic_cast<GridItemModel*>(model());
    if (!item || !item->visible())
        return emptyBox();
    std::unique_ptr<RenderBox> content = childrenNode(*item);
    if (!content)
        content = emptyBox();
    return std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, std::move(content));
}

// The item is drawn by its line, through `paintLeaf`, rather than only by itself.
bool GridItemView::paintsAsLeaf() const {
    return true;
}

void GridItemView::paintLeaf(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintChildShadows(painter);
}

void GridItemView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    QPainter painter(this);
    paintLeaves(painter, event->region());
}

// Reached through the tap watching that the constructor turns on; the model then carries out the
// selection.
void GridItemView::onTapThrough() {
    auto* item = dynamic_cast<GridItemModel*>(model());
    // The focus stays where the tap put it: an input of the item takes it with the same tap.
    if (!item || item->isDisposed())
        return;
    item->onTap();
}

// Links each model class to the view that shows it. Line views are not listed, since `lineView`
// creates them directly.
void registerGridViews() {
    ViewFactory::registerView<GridModel, GridView>();
    ViewFactory::registerView<GridItemModel, GridItemView>();
}

} // namespace vyn
