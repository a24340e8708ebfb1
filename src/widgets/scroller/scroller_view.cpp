/*
 * Builds a scroller's scrolled area with its edge shadows, and reacts to scrolling and to
 * `scrollto` events. One controller, owned by the view, ties the parts together: the area moves
 * it, the shadows read it, and two listeners on it run the end event and refresh the hovered
 * button. `build` creates the area once and afterwards changes its options when they differ, then
 * wraps its node in shadows, size limits and margins. It also renews the event subscription, since
 * the model's event manager may have changed. The widgets that use the controller must be deleted
 * before it.
 */
#include "widgets/scroller/scroller_view.h"
#include "views/render_view_host.h"

#include "event/event_manager.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/pointer_hover.h"
#include "views/scroll_view.h"
#include "widgets/scroller/scroller_model.h"
#include "widgets/scrollshadow/scroll_shadow_view.h"

#include <cmath>

namespace vyn {

namespace {

const QString kScrollTo = QStringLiteral("onScrollTo");

QColor shadowColorOf(const ScrollerModel& model) {
    if (const auto argb = Color::of(model.shadowcolor()))
        return QColor::fromRgba(*argb);
    // The fallback is black at alpha 0x42, which is 66 of 255 or about a quarter opaque.
    return QColor(0, 0, 0, 0x42);
}

} // namespace

ScrollerView::ScrollerView(std::shared_ptr<ScrollerModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    m_endListener = m_controller.addListener([this] { scrollListener(); });
    // After every move of the content the button under the pointer is the hovered one.
    m_hoverListener = m_controller.addListener([this] { hoverUnderPointer(*this); });
    // The parameter was moved into the base class and is empty by now, so the model is read back
    // through `this->model()`.
    listenForScrollTo(this->model(), true);
}

ScrollerView::~ScrollerView() {
    listenForScrollTo(nullptr, false);
    m_controller.removeListener(m_endListener);
    m_controller.removeListener(m_hoverListener);
    // The area and the shadows follow the controller: they go before it.
    delete m_scroll;
    // Left to Qt, these children would be deleted in the QWidget destructor, after the member
    // `m_controller` is gone, yet a shadow's destructor still removes its listeners from it.
    // Deleting a null pointer does nothing, so shadows that were not made need no test.
    delete m_top;
    delete m_bottom;
}

ScrollerModel* ScrollerView::scroller() const {
    return dynamic_cast<ScrollerModel*>(model());
}

void ScrollerView::listenForScrollTo(WidgetModel* model, bool on) {
    IEventManager* manager = on && model ? EventManager::of(model) : nullptr;
    // Each build of a visible scroller comes through here, so an unchanged manager keeps its
    // subscription. A different one drops the old subscription first, and switching off gives a
    // null manager, which ends after the clearing.
    if (manager == m_events.manager())
        return;
    m_events.clear();
    if (!manager || !m_events.attach(model))
        return;
    // At the front of the page's list: an inner scroller, registered later, is asked first.
    m_events.add(
        EventTypes::scrollto, {this, kScrollTo}, [this](const EventPtr& event) { onScrollTo(event); }, 0);
}

void ScrollerView::scrollListener() {
    if (m_reachedEnd)
        return;
    const auto position = m_controller.position();
    // With a largest extent of 500, an offset of 480 stops here, and 500 goes on. A position that
    // reports itself out of range, as in an overscroll, does not count as the end.
    if (!position || position->pixels < position->maxScrollExtent || position->outOfRange())
        return;
    // Set before the event runs, so a move of the content caused by the event cannot start it
    // again.
    m_reachedEnd = true;
    if (ScrollerModel* model = scroller())
        model->scrolledToEnd();
}

void ScrollerView::onScrollTo(const EventPtr& event) {
    ScrollerModel* model = scroller();
    const auto& parameters = event->parameters();
    if (!model || !parameters || !parameters->contains(QStringLiteral("id")))
        return;
    const std::optional<QString> id = parameters->value(QStringLiteral("id"));
    // Without an id the first descendant matches.
    WidgetModel* target = model->findDescendantOfExactType(nullptr, id.value_or(QString()));
    // Leaving without marking the event handled lets another scroller that holds the target answer
    // it.
    if (!target)
        return;
    // The target may have no widget at the moment; the cast then gives null and the event stays
    // unhandled.
    auto* context = qobject_cast<QWidget*>(target->context());
    if (!context)
        return;
    event->setHandled();
    ScrollView::reveal(context, kRevealAlignment, kRevealMs, ScrollController::standardEase());
}

std::unique_ptr<RenderBox> ScrollerView::build(const BoxConstraints& constraints) {
    ScrollerModel* model = scroller();
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    listenForScrollTo(model, true);
    // Called for its effect: the inner box gets the current children before the area is mounted
    // below.
    model->getContentModel();

    const Axis axis = model->layoutType() == LayoutType::row ? Axis::horizontal : Axis::vertical;
    const bool scrollbar = model->scrollbar();
    ScrollView::Options options;
    options.axis = axis;
    options.controller = &m_controller;
    options.scrollbar = scrollbar;
    options.ordinaryWheelTurnsSideways = true;
    options.behavior = ProperScrollBehavior().withScrollbars(scrollbar);
    // A pull, a draggable scroller and a horizontal one are dragged by the mouse as well.
    if (model->pullsToRefresh() || model->draggable() || axis == Axis::horizontal)
        options.behavior = options.behavior.withDragDevices(ProperScrollBehavior::touchAndMouse());
    if (model->pullsToRefresh())
        options.onRefresh = PullToRefresh::runningOnPull(*model);
    if (!m_scroll) {
        m_scroll = new ScrollView(
            std::move(options),
            [this](ScrollView& area, const BoxConstraints&) -> std::unique_ptr<RenderBox> {
                // The model is looked up at each call instead of being captured, so the area lays
                // out what the view holds at that time.
                ScrollerModel* scrolled = scroller();
                return scrolled ? area.nodeOf(scrolled->getContentModel()) : nullptr;
            },
            this);
    } else {
        const ScrollView::Options& was = m_scroll->options();
        // Callbacks cannot be compared, so for `onRefresh` it only counts whether there is one.
        // The options left out of the test get the same values at every build.
        const bool same = was.axis == options.axis && was.scrollbar == options.scrollbar &&
                          was.behavior.dragDevices() == options.behavior.dragDevices() &&
                          bool(was.onRefresh) == bool(options.onRefresh);
        if (!same)
            m_scroll->setOptions(std::move(options));
    }

    std::unique_ptr<RenderBox> node = m_scroll->mount();
    // With a scroll bar the shadows are hidden but kept, ready for a build without one.
    if (scrollbar) {
        if (m_top)
            m_top->hide();
        if (m_bottom)
            m_bottom->hide();
    } else {
        const QColor color = shadowColorOf(*model);
        // A shadow takes its axis and colour in its constructor, so a change of either needs a new
        // pair. The two are made and deleted together, which is why testing `m_top` covers both.
        if (!m_top || axis != m_shadowAxis || color != m_shadowColor) {
            delete m_top;
            delete m_bottom;
            m_top = new ScrollShadow(m_controller, QStringLiteral("top"), axis, color, this);
            m_bottom = new ScrollShadow(m_controller, QStringLiteral("bottom"), axis, color, this);
            m_shadowAxis = axis;
            m_shadowColor = color;
        }
        auto layers = std::make_unique<RenderLayers>(true);
        layers->addLayer(std::move(node));
        layers->addLayer(m_top->mount(), RenderLayers::edge(axis, false, ScrollShadow::kDepth));
        layers->addLayer(m_bottom->mount(), RenderLayers::edge(axis, true, ScrollShadow::kDepth));
        node = std::move(layers);
    }

    // The size limits go on first and the margins around them, so the margins add to the limited
    // size.
    node = applyConstraints(std::move(node), model->constraints());
    node = addMargins(std::move(node), model->marginTop(), model->marginRight(), model->marginBottom(),
                      model->marginLeft());
    // An unbounded side has no finite size to fill and is passed as none: 800 wide with unbounded
    // height fixes the width alone.
    if (model->expand()) {
        // As large as the space it is given.
        return std::make_unique<RenderConstrainedBox>(
            BoxConstraints::tightFor(
                constraints.hasBoundedWidth() ? std::optional(constraints.maxWidth) : std::nullopt,
                constraints.hasBoundedHeight() ? std::optional(constraints.maxHeight) : std::nullopt),
            std::move(node));
    }
    // Across its axis it takes the size of its content.
    return std::make_unique<RenderConstrainedBox>(
        BoxConstraints{0, constraints.maxWidth, 0, constraints.maxHeight}, std::move(node));
}

} // namespace vyn
