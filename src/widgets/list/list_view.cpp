#include "widgets/list/list_view.h"

#include "event/event_manager.h"
#include "helper/s.h"
#include "layout/plain_column.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "observable/scope.h"
#include "views/collection_events.h"
#include "views/pointer_hover.h"
#include "views/item_list_view.h"
#include "views/scroll_view.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/list/item/list_item_model.h"
#include "widgets/list/list_model.h"
#include "widgets/text/text_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

namespace vyn {

namespace {

const QString kListViewCaller = QStringLiteral("table.View");
constexpr double kListPanelHeader = 48;
/// What an item counts as before any was measured.
constexpr double kListEstimatedExtent = 48;

/// The header of an expansion panel: the item's title and an arrow; a tap opens or closes the panel.
class ListPanelHeader final : public WidgetView {
public:
    ListPanelHeader(std::function<void()> onTap, QWidget* parent)
        : WidgetView(nullptr, parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }
    std::optional<QString> title;
    bool open = false;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override {
        const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({width, kListPanelHeader}),
                                                      emptyBox());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = open ? QRectF(rect()).adjusted(4, 4, -4, -4) : QRectF(rect());
        painter.setPen(ViewTheme::color(QStringLiteral("inversesurface")));
        painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        if (title) {
            painter.setPen(ViewTheme::color(QStringLiteral("onbackground")));
            painter.drawText(inner.adjusted(16, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, *title);
        }
        const QPointF c(inner.right() - 20, inner.center().y());
        const double d = open ? -4 : 4;
        painter.setPen(QPen(ViewTheme::color(QStringLiteral("onbackground")), 2));
        painter.drawPolyline(
            QPolygonF({c + QPointF(-6, -d / 2), c + QPointF(0, d / 2), c + QPointF(6, -d / 2)}));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

/// The title of an item's panel: its TITLE, else the first text below it that has a value.
std::optional<QString> listPanelTitle(const ListItemModel& item) {
    if (const auto title = item.title(); title && !S::isNullOrEmpty(Value(*title)))
        return title;
    std::vector<const WidgetModel*> pending{&item};
    // Depth first, in document order, without recursion.
    while (!pending.empty()) {
        const WidgetModel* model = pending.back();
        pending.pop_back();
        if (model != &item)
            if (const auto* text = dynamic_cast<const TextModel*>(model))
                if (const auto value = text->value())
                    return value;
        if (model->hasChildList()) {
            const auto& children = model->children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(it->get());
        }
    }
    return std::nullopt;
}

} // namespace

// ---- The list

ListLayoutView::ListLayoutView(std::shared_ptr<ListModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_list(std::move(model)) {
    registerEvents();
    // After every move of the items the button under the pointer is the hovered one.
    m_hoverListener = m_controller.addListener([this] {
        hoverUnderPointer(*this);
        // Panels scrolled beyond the headers made get theirs.
        if (m_panels && m_list->collapsed() && headerWindow(m_list->itemCount()) != m_headerWindow &&
            !headersCover(m_headerWindow))
            m_panels->markNeedsBuild();
    });
}

double ListLayoutView::panelBodies(int count) const {
    // The bodies of open panels push the headers below them down by at most what the content holds
    // beyond the headers.
    return m_panels ? std::max(0.0, m_panels->metrics().contentDimension() - count * kListPanelHeader) : 0;
}

ItemRange ListLayoutView::headerWindow(int count) const {
    const double bodies = panelBodies(count);
    const double offset = m_controller.offset();
    const double viewport = panelsViewport();
    const double margin = std::max(viewport, 4 * kListPanelHeader);
    const int first = std::max(0, int(std::floor((offset - bodies - margin) / kListPanelHeader)));
    const int last = std::min(count, int(std::ceil((offset + viewport + margin) / kListPanelHeader)) + 1);
    return {first, std::max(first, last)};
}

bool ListLayoutView::headersCover(const ItemRange& made) const {
    const int count = m_list->itemCount();
    const double bodies = panelBodies(count);
    const double offset = m_controller.offset();
    const bool top = made.first == 0 || (offset - bodies) / kListPanelHeader >= made.first;
    const bool bottom = made.last >= count || (offset + panelsViewport()) / kListPanelHeader <= made.last;
    return top && bottom;
}

double ListLayoutView::panelsViewport() const {
    // What the panels show once laid out; before that, what the list was given (nothing in a scroller,
    // where the list takes the screen's size).
    if (m_panels && m_panels->metrics().viewportDimension > 0)
        return m_panels->metrics().viewportDimension;
    return m_viewport;
}

ListLayoutView::~ListLayoutView() {
    // The items go below, and their area may tell of a last move.
    m_controller.removeListener(m_hoverListener);
    *m_alive = false;
    m_panelAnimation.reset();
    removeEvents();
    // The views that follow the controller go before it does.
    delete m_items;
    delete m_panels;
    if (m_busyModel)
        m_busyModel->dispose();
}

void ListLayoutView::registerEvents() {
    if (!m_events.attach(m_list.get()))
        return;
    const std::weak_ptr<bool> alive = m_alive;
    m_events.add(EventTypes::scroll, {this, QStringLiteral("onScroll")},
                 [this, alive](const EventPtr& event) {
                     if (!alive.expired())
                         onScroll(event);
                 });
    m_events.add(
        EventTypes::scrollto, {this, QStringLiteral("onScrollTo")},
        [this, alive](const EventPtr& event) {
            if (!alive.expired())
                onScrollTo(event);
        },
        0);
}

void ListLayoutView::removeEvents() {
    m_events.clear();
}

void ListLayoutView::onModelChange(const QString& property, const Value& value) {
    // New rows: their items come with the next build.
    if (property == QLatin1String("list") && m_items)
        m_items->reload();
    WidgetView::onModelChange(property, value);
}

void ListLayoutView::setOpenPanel(std::optional<int> panel) {
    if (panel == m_openPanel)
        return;
    m_closingPanel = m_openPanel;
    m_openPanel = panel;
    m_panelProgress = 0;
    if (!m_panelAnimation) {
        m_panelAnimation = std::make_unique<QVariantAnimation>();
        m_panelAnimation->setStartValue(0.0);
        m_panelAnimation->setEndValue(1.0);
        m_panelAnimation->setDuration(kPanelAnimationMs);
        m_panelAnimation->setEasingCurve(QEasingCurve::InOutCubic);
        QObject::connect(m_panelAnimation.get(), &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) {
                             m_panelProgress = value.toDouble();
                             if (m_panelProgress >= 1)
                                 m_closingPanel.reset();
                             if (m_panels)
                                 m_panels->markNeedsBuild();
                         });
    }
    m_panelAnimation->stop();
    m_panelAnimation->start();
    if (m_panels)
        m_panels->markNeedsBuild();
    markNeedsBuild();
}

WidgetView* ListLayoutView::itemView(int index, WidgetView* recycled, QWidget* parent) {
    // The item the pooled view showed, when spare, takes the row: its child views stay as they are.
    const auto item = m_list->getItemModel(index, recycled ? recycled->model() : nullptr);
    if (!item)
        return nullptr;
    if (recycled) {
        recycled->setModel(item);
        return recycled;
    }
    return ViewFactory::create(item, parent);
}

std::unique_ptr<RenderBox> ListLayoutView::buildPanels() {
    ScrollView::Options options;
    options.controller = &m_controller;
    if (m_list->draggable() || m_list->hasOnpulldown())
        options.behavior = options.behavior.withDragDevices(ProperScrollBehavior::touchAndMouse());
    if (m_list->hasOnpulldown())
        options.onRefresh = PullToRefresh::runningOnPull(*m_list);
    if (m_panels && (bool(m_panels->options().onRefresh) != bool(options.onRefresh) ||
                     m_panels->options().behavior.dragDevices() != options.behavior.dragDevices()))
        m_panels->setOptions(options);
    if (!m_panels) {
        m_panels = new ScrollView(
            options,
            [this](ScrollView& self, const BoxConstraints&) -> std::unique_ptr<RenderBox> {
                auto column = std::make_unique<RenderPlainColumn>(false);
                // A panel shows each row: the list builds every item, a few between two frames, and the
                // panels come once they are there.
                if (!m_list->everyItemBuilt())
                    m_list->buildEveryItem();
                const int count = m_list->itemCount();
                m_headerWindow = headerWindow(count);
                for (int i = 0; i < count; ++i) {
                    ListItemModel* cached = m_list->cachedItem(i);
                    if (!cached)
                        break;
                    const auto item = std::static_pointer_cast<ListItemModel>(cached->shared_from_this());
                    if (int(m_headers.size()) <= i)
                        m_headers.resize(size_t(i) + 1, nullptr);
                    // Far from the window a closed panel is only its header's room: thousands of rows
                    // keep as many header widgets as the window shows.
                    const bool opening = m_openPanel == i;
                    const bool closing = m_closingPanel == i && m_panelProgress < 1;
                    if (!opening && !closing && (i < m_headerWindow.first || i >= m_headerWindow.last)) {
                        if (m_headers[size_t(i)])
                            m_headers[size_t(i)]->hide();
                        column->addChild(std::make_unique<RenderConstrainedBox>(
                            BoxConstraints::tightFor(std::nullopt, kListPanelHeader), emptyBox()));
                        continue;
                    }
                    if (!m_headers[size_t(i)])
                        m_headers[size_t(i)] = new ListPanelHeader(
                            [this, i] {
                                setOpenPanel(m_openPanel == i ? std::nullopt : std::optional<int>(i));
                            },
                            &self);
                    auto* header = static_cast<ListPanelHeader*>(m_headers[size_t(i)]);
                    header->update();
                    header->title = listPanelTitle(*item);
                    header->open = m_openPanel == i;
                    header->setObjectName(QStringLiteral("panel:%1").arg(i));
                    column->addChild(self.nodeOf(*header));
                    // The opening panel grows to its body's height, the closing one shrinks from it.
                    if (opening || closing)
                        if (auto body = self.nodeOf(item)) {
                            const double share = opening ? m_panelProgress : 1 - m_panelProgress;
                            if (share < 1)
                                body = std::make_unique<RenderClip>(
                                    BorderRadius{}, Clip::hardEdge,
                                    std::make_unique<RenderAlign>(Alignment::topLeft(), std::nullopt,
                                                                  std::max(0.0, share), std::move(body)));
                            column->addChild(std::move(body));
                        }
                }
                return column;
            },
            this);
    }
    m_panels->markNeedsBuild();
    return m_panels->mount();
}

std::unique_ptr<RenderBox> ListLayoutView::buildItems() {
    ListModel& model = *m_list;
    ProperScrollBehavior behavior;
    if (model.draggable() || model.hasOnpulldown())
        behavior = behavior.withDragDevices(ProperScrollBehavior::touchAndMouse());
    ItemListView::Options options;
    options.axis = model.horizontal() ? Axis::horizontal : Axis::vertical;
    options.ordinaryWheelTurnsSideways = true;
    // Each item takes the length it measures; one never shown counts as the mean of those that were.
    options.measured = true;
    options.itemExtent = kListEstimatedExtent;
    options.controller = &m_controller;
    options.behavior = behavior;
    options.reversed = model.reverse();
    if (model.hasOnpulldown())
        options.onRefresh = PullToRefresh::runningOnPull(model);
    if (!m_items) {
        ItemListView::Delegate delegate;
        delegate.count = [this] { return m_list->itemCount(); };
        delegate.viewFor = [this](int index, WidgetView* recycled, QWidget* parent) {
            return itemView(index, recycled, parent);
        };
        delegate.onShown = [this](const ItemRange& shown) {
            if (shown.count() == 0)
                return;
            // The items of rows far from the window go; edited and selected ones stay.
            m_list->retainItems(shown.first, shown.last, 0);
        };
        m_items = new ItemListView(options, delegate, this);
    } else if (m_items->options().axis != options.axis ||
               bool(m_items->options().onRefresh) != bool(options.onRefresh) ||
               m_items->options().reversed != options.reversed ||
               m_items->options().behavior.dragDevices() != options.behavior.dragDevices()) {
        m_items->setOptions(options);
    }
    m_items->show();
    m_items->markNeedsBuild();
    return m_items->mount();
}

std::unique_ptr<RenderBox> ListLayoutView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    ListModel& model = *m_list;
    if (!model.visible())
        return emptyBox();
    // How much of the list shows along its axis: what it is given, or where nothing bounds it (in a
    // scroller) the size it takes of its own.
    const Size box = constraints.biggest();
    const double along = model.horizontal() ? box.width : box.height;
    const Constraints own = model.tightestOrKnownScreen();
    const std::optional<double> ownAlong = model.horizontal() ? (own.width() ? own.width() : own.maxWidth())
                                                              : (own.height() ? own.height() : own.maxHeight());
    m_viewport = std::isfinite(along) ? along : ownAlong.value_or(0);

    std::unique_ptr<RenderBox> content;
    if (model.collapsed()) {
        if (m_items)
            m_items->hide();
        content = buildPanels();
    } else {
        if (m_panels)
            m_panels->hide();
        content = buildItems();
    }

    if (!m_busy) {
        BusyModel::Options options;
        options.visible = model.busy();
        if (const auto scope = model.scope())
            options.observable = scope->observable(model.attributeKey(QStringLiteral("busy")));
        m_busyModel = std::make_shared<BusyModel>(&model, options);
        m_busy = new BusyView(m_busyModel, this);
    }
    auto layers = std::make_unique<RenderLayers>(true);
    layers->addLayer(std::move(content));
    layers->addLayer(
        m_busy->mount(),
        [](const Size& size) {
            return Rect{0, 0, size.width, size.height};
        },
        true);
    // Where nothing bounds it, as in a scroller along its axis, the list takes the screen's size.
    return addMargins(applyConstraints(std::move(layers), model.tightestOrKnownScreen()), model.marginTop(),
                      model.marginRight(), model.marginBottom(), model.marginLeft());
}

// ---- Events

void ListLayoutView::onScroll(const EventPtr& event) {
    // Left and right move the same controller as up and down.
    scrollCollectionBy(event, &m_controller, &m_controller, kListViewCaller);
}

void ListLayoutView::onScrollTo(const EventPtr& event) {
    const auto id = event->parameter(QStringLiteral("id"));
    if (!id)
        return;
    // Only an element inside this list makes the event the list's: others on the page can still be
    // scrolled to.
    const CollectionElement found = m_list->findElement(*id);
    if (!found.element)
        return;
    event->setHandled();
    if (found.index && m_items && !m_list->collapsed()) {
        scrollCollectionTo(m_controller, m_items->offsetOf(*found.index), m_items->extentOf(*found.index),
                           m_items->metrics().viewportDimension);
        return;
    }
    revealCollectionView(*this, found.element);
}

// ---- An item

ListItemView::ListItemView(std::shared_ptr<ListItemModel> model, QWidget* parent)
    : BoxView(std::move(model), parent) {
    setCursor(Qt::PointingHandCursor);
    watchTapsThrough();
}

void ListItemView::onTapThrough() {
    auto* item = dynamic_cast<ListItemModel*>(model());
    // The focus stays where the tap put it: an input of the item takes it with the same tap.
    if (!item || item->isDisposed())
        return;
    [](std::shared_ptr<WidgetModel> owner) -> QCoro::Task<> {
        co_await static_cast<ListItemModel&>(*owner).onTap();
    }(item->shared_from_this());
}

void registerListViews() {
    ViewFactory::registerView<ListModel, ListLayoutView>();
    ViewFactory::registerView<ListItemModel, ListItemView>();
}

} // namespace vyn
