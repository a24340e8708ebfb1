/*
 * Turns a page model into render boxes and keeps it in step with the page stack.
 * FrameworkView::build asks for the page's stack position: a covered page comes back offstage, an
 * uninitialised one gives the busy indicator, and otherwise keepContent picks a drawer view
 * holding the content or the content alone. PageContentView then stacks header, body and footer,
 * the body taking the height left over. Navigator callbacks and model changes lead back to a new
 * build, except while m_silent is set during the build itself. Mouse input goes either to the
 * drawers' recogniser or to the swipe that closes the page.
 */
#include "widgets/framework/framework_view.h"

#include "views/render_view_host.h"
#include "helper/log.h"
#include "layout/plain_column.h"
#include "layout/render_wrappers.h"
#include "observable/binding.h"
#include "views/frame_scheduler.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/drawer/drawer_model.h"
#include "widgets/drawer/drawer_view.h"
#include "widgets/footer/footer_model.h"
#include "widgets/framework/framework_model.h"
#include "widgets/header/header_model.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <exception>

namespace vyn {

namespace {

// A swipe back starts this close to the left edge and must travel further than this.
constexpr double kEdge = 50;
// ... at more than this speed (logical pixels per second).
constexpr double kMinSpeed = 100;

// A listener is identified by the view's address plus one of these names, so registerEvents and
// removeEvents must use the same constant for the same event.
const QString kHome = QStringLiteral("onHome");
const QString kClose = QStringLiteral("onClose");
const QString kMaximize = QStringLiteral("onMaximize");
const QString kShowTemplate = QStringLiteral("onShowTemplate");

} // namespace

FrameworkView::FrameworkView(std::shared_ptr<FrameworkModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    // The navigator is given a bare pointer to this view, which is why the destructor begins by
    // taking it back.
    PageNavigator::instance().addObserver(this);
    registerEvents();
    routeDrags();
}

PageContentView::PageContentView(FrameworkView& page, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_page(page) {}

BoxView* FrameworkView::body() const {
    PageContentView* view = content();
    return view ? view->body() : nullptr;
}

// The handlers look at m_drawerView when a drag arrives, not when they are set, because
// keepContent can create or drop the drawers' view between builds. Setting them once in the
// constructor is therefore enough.
void FrameworkView::routeDrags() {
    GestureRecognizer::Handlers handlers;
    handlers.horizontalDrag = handlers.verticalDrag = true;
    handlers.dragSlop = GestureRecognizer::kSurfaceDragSlop;
    // Whatever is not a vertical drag counts as horizontal.
    const auto axisOf = [](const GestureDrag& d) {
        return d.axis == DragAxis::vertical ? Qt::Vertical : Qt::Horizontal;
    };
    handlers.onDragStart = [this, axisOf](const GestureDrag& d) {
        if (m_drawerView)
            m_drawerView->onDragOpen(d.position, axisOf(d));
    };
    handlers.onDragUpdate = [this, axisOf](const GestureDrag& d) {
        if (m_drawerView)
            m_drawerView->onDragSheet(d.position, d.primaryDelta, axisOf(d), true);
    };
    handlers.onDragEnd = [this, axisOf](const GestureDrag& d) {
        if (m_drawerView)
            m_drawerView->onDragEnd(d.primaryVelocity, axisOf(d), false);
    };
    m_drawerDrags.setHandlers(std::move(handlers));
}

FrameworkView::~FrameworkView() {
    PageNavigator::instance().removeObserver(this);
    if (FrameworkModel* model = page()) {
        if (model->orientation()) {
            // Lifts the restriction this page may have put on the device; a page without an
            // orientation word has nothing to undo.
            PageNavigator::instance().setPreferredOrientations(
                {DeviceOrientation::portraitUp, DeviceOrientation::portraitDown,
                 DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight});
        }
        // The listeners capture this view, and the model is shared and may live longer, so they
        // must go before the view does.
        removeEvents();
        // Pages nested in another page (windows, tab pages) are disposed by the page that holds them; one
        // disposed already (with its window) may have outlived that page.
        if (!model->disposed() && !model->findAncestorOfExactType(&typeid(FrameworkModel)))
            model->dispose();
    }
    // The page's views go while the page model and this view's members (the busy model, the drawers'
    // drags) are still there.
    deleteChildWidgets();
}

// Null when the view has no model or one of another type, so callers test the result before using
// it.
FrameworkModel* FrameworkView::page() const {
    return dynamic_cast<FrameworkModel*>(model());
}

void FrameworkView::registerEvents() {
    FrameworkModel* model = page();
    if (!model)
        return;
    model->registerEventListener(EventTypes::home, {this, kHome}, [this](const EventPtr& e) { onHome(e); });
    model->registerEventListener(EventTypes::close, {this, kClose},
                                 [this](const EventPtr& e) { onClose(e); });
    model->registerEventListener(EventTypes::maximize, {this, kMaximize},
                                 [this](const EventPtr& e) { onMaximize(e); });
    model->registerEventListener(EventTypes::showtemplate, {this, kShowTemplate},
                                 [this](const EventPtr& e) { onShowTemplate(e); });
}

void FrameworkView::removeEvents() {
    FrameworkModel* model = page();
    if (!model)
        return;
    model->removeEventListener(EventTypes::home, {this, kHome});
    model->removeEventListener(EventTypes::close, {this, kClose});
    model->removeEventListener(EventTypes::maximize, {this, kMaximize});
    model->removeEventListener(EventTypes::showtemplate, {this, kShowTemplate});
}

void FrameworkView::onHome(const EventPtr& event) {
    // Closes all but the bottom page: with 4 pages on the stack, 3 are closed; with a single page
    // the count is 0.
    PageNavigator::instance().back(PageNavigator::instance().pageCount() - 1);
    event->setHandled();
}

void FrameworkView::onClose(const EventPtr& event) {
    if (const auto until = event->parameter(QStringLiteral("until")))
        PageNavigator::instance().backUntil(*until);
    else
        PageNavigator::instance().back(1);
    event->setHandled();
}

void FrameworkView::onMaximize(const EventPtr& event) {
    // An event without a model is left unhandled, so it is not claimed here.
    if (!event->model())
        return;
    markNeedsBuild();
    event->setHandled();
}

void FrameworkView::onShowTemplate(const EventPtr& event) {
    if (FrameworkModel* model = page())
        model->showTemplate();
    event->setHandled();
}

void FrameworkView::onModelChange(const QString& property, const Value&) {
    // Set while build writes to the model; without this test those writes would ask for another
    // build from inside the running one.
    if (m_silent)
        return;
    try {
        FrameworkModel* model = page();
        if (!model || !model->initialized() || !isMounted())
            return;
        const std::optional<Binding> binding = Binding::fromString(property);
        // The comparison ignores case. A change of the busy property alone leaves the page as
        // built.
        if (binding && binding->property().toLower() == QLatin1String("busy"))
            return;
        markNeedsBuild();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("Framework.View"));
    }
}

// A page that comes to the top without returned values is not told through its model.
void FrameworkView::onNavigatorPush(const std::optional<ValueMap>& parameters) {
    if (FrameworkModel* model = page(); model && parameters)
        model->onPush(*parameters);
}

ValueMap FrameworkView::onNavigatorPop() {
    FrameworkModel* model = page();
    return model ? model->parameters() : ValueMap();
}

void FrameworkView::onNavigatorChange() {
    FrameworkModel* model = page();
    if (!model)
        return;
    // A view that lies on no stack page gives no position; the model's index is then cleared, and
    // both tests for 0 below fail.
    const std::optional<int> position = PageNavigator::instance().positionInStack(this);
    model->setIndex(position ? std::optional<qint64>(*position) : std::nullopt);
    if (position == 0)
        model->onTitleChange(this);
    // A page that was last built while covered shows nothing: on top again, it is built with all that
    // changed meanwhile.
    if (position == 0 && !m_builtOnTop)
        markNeedsBuild();
}

// The indicator and its model are made once and reused by later builds, until the first build on
// top with an initialised model discards them.
std::unique_ptr<RenderBox> FrameworkView::buildBusy(const BoxConstraints&) {
    if (!m_busy) {
        BusyModel::Options options;
        options.visible = true;
        m_busyModel = std::make_shared<BusyModel>(nullptr, options);
        m_busy = new BusyView(m_busyModel, this);
    }
    return std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, m_busy->mount());
}

std::unique_ptr<RenderBox> PageContentView::buildEdge(BoxModel* edge, const BoxConstraints& constraints) {
    if (!edge)
        return emptyBox();
    // A hidden edge takes no room; its own height stays, for when it shows again.
    if (!edge->visible())
        return emptyBox();
    // Gives the edge a layout only when it has none, so a layout set by the page is kept.
    if (!edge->BoxModel::layout())
        edge->setLayout(Value(QStringLiteral("stack")));
    // An unbounded width is infinite and must not be written into the model; the constraint below
    // then leaves the width open too.
    if (constraints.hasBoundedWidth())
        edge->setWidth(Value(constraints.maxWidth));
    std::unique_ptr<RenderBox> node = childNode(edge->shared_from_this());
    if (!node)
        return emptyBox();
    // The edge is drawn at the page's width and its own height, whatever its content needs.
    return std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tightFor(constraints.hasBoundedWidth() ? std::optional(constraints.maxWidth)
                                                               : std::nullopt,
                                 edge->height()),
        std::move(node));
}

std::unique_ptr<RenderBox> FrameworkView::build(const BoxConstraints& constraints) {
    FrameworkModel* model = page();
    const std::optional<int> position = PageNavigator::instance().positionInStack(this);
    // Must be set before onNavigatorChange is called further down: with the flag already true,
    // that call does not ask for a second build.
    m_builtOnTop = model && position == 0;
    // The comparison also holds for a missing position, so a view outside the stack is treated
    // like a covered one.
    if (!model || position != 0) {
        // Only the page on top of the stack is built; a covered page keeps its views for its return.
        if (m_busy)
            m_busy->hide();
        // Refreshes which views are kept without mounting them. An uninitialised page has no
        // content to keep yet.
        if (model && model->initialized())
            keepContent();
        return offstage();
    }
    if (!model->initialized())
        return buildBusy(constraints);
    // First build on top after initialisation: the indicator is hidden at once, but its deletion
    // waits for the event loop, as this runs in the middle of a build.
    if (m_busy) {
        m_busy->hide();
        m_busy->deleteLater();
        m_busy = nullptr;
        m_busyModel.reset();
    }

    model->setLayoutConstraints(constraints);
    // Values the build writes into the page (index, title, header width) rebuild nothing.
    m_silent = true;
    // Clears the flag on each way out of the build, exceptions included; left set, it would make
    // onModelChange ignore later changes.
    struct Unsilence {
        bool& flag;
        ~Unsilence() { flag = false; }
    } unsilence{m_silent};

    // Brings index and title up to date before the content is built from them; the position is 0
    // at this point.
    onNavigatorChange();
    PageNavigator::instance().setPreferredOrientations(PageNavigator::orientationsFor(model->orientation()));
    // The flag is set when the callback is queued, not when it runs, so further builds before the
    // end of the frame do not start the page twice.
    if (!m_started) {
        m_started = true;
        // The page may be closed before the frame ends. A weak pointer neither keeps the model
        // alive nor dangles, and the disposed test covers a model that others still hold.
        std::weak_ptr<WidgetModel> weak = model->shared_from_this();
        FrameScheduler::instance().addPostFrameCallback([weak] {
            if (auto alive = std::static_pointer_cast<FrameworkModel>(weak.lock());
                alive && !alive->disposed())
                alive->onStart();
        });
    }

    if (!model->BoxModel::layout())
        model->setLayout(Value(QStringLiteral("stack")));

    // Has to be read before keepContent, which creates the content on the first build; afterwards
    // the answer would be true each time.
    const bool shownBefore = content() != nullptr;
    keepContent();
    // What the page says of its header and footer may have changed with it (a new content builds
    // anyway).
    if (PageContentView* content = this->content(); content && shownBefore)
        content->markNeedsBuild();
    std::unique_ptr<RenderBox> shown = m_drawerView ? m_drawerView->mount() : m_content->mount();
    // The overlay lies above the whole page, drawers included.
    if (m_overlay)
        return m_overlay->over(std::move(shown));
    return shown;
}

// Leaves exactly one of m_drawerView and m_content set, which content() and build rely on. It
// reads the model without a null test, so callers check page() first.
void FrameworkView::keepContent() {
    FrameworkModel* model = page();
    // The parent is passed in because it differs: with drawers the content becomes a child of the
    // drawers' view, without them a child of whatever keptView supplies.
    const auto makeContent = [this](QWidget* parent) { return new PageContentView(*this, parent); };
    if (const auto drawers = std::dynamic_pointer_cast<DrawerModel>(model->drawers())) {
        m_drawerView = keptView<DrawerView>(
            &m_drawerKey, [&](QWidget* parent) { return new DrawerView(drawers, makeContent, parent); });
        m_content = nullptr;
    } else {
        m_drawerView = nullptr;
        m_content = keptView<PageContentView>(&m_contentKey, makeContent);
    }
}

PageContentView* FrameworkView::content() const {
    if (m_drawerView)
        return dynamic_cast<PageContentView*>(m_drawerView->content());
    return m_content;
}

std::unique_ptr<RenderBox> PageContentView::build(const BoxConstraints& constraints) {
    FrameworkModel* model = m_page.page();
    if (!model)
        return offstage();
    std::unique_ptr<RenderBox> header = buildEdge(model->header(), constraints);
    std::unique_ptr<RenderBox> footer = buildEdge(model->footer(), constraints);

    // A hidden header, or one without a height, takes nothing from the body, matching the empty
    // box buildEdge returns for a hidden edge.
    const double headerHeight =
        model->header() && model->header()->visible() ? model->header()->height().value_or(0) : 0;
    const double footerHeight =
        model->footer() && model->footer()->visible() ? model->footer()->height().value_or(0) : 0;
    // Desktop windows have no system bars over the page.
    const double topInset = 0;
    // The body's box view puts the page's margins inside this area itself; taking them off here as
    // well would count them twice.
    const double height = std::max(0.0, constraints.maxHeight - (headerHeight + footerHeight + topInset));
    // Example for the height above: 800 available with a header of 56 and a footer of 48 leaves
    // 696, while edges taller than the area leave 0, not a negative size. Infinite limits stay
    // infinite here.
    const double width = std::max(0.0, constraints.maxWidth);
    // The body view is given the page model itself, since the page is its own box. The view is
    // kept between builds and made only when there is none.
    m_body = keptView<BoxView>(&m_bodyKey, [model](QWidget* parent) {
        return new BoxView(std::static_pointer_cast<BoxModel>(model->shared_from_this()), parent);
    });
    // An infinite dimension is passed as none, so the body is fixed only along bounded directions.
    auto body = std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tightFor(std::isfinite(width) ? std::optional(width) : std::nullopt,
                                 std::isfinite(height) ? std::optional(height) : std::nullopt),
        m_body->mount());

    auto column = std::make_unique<RenderPlainColumn>();
    column->addChild(std::move(header));
    column->addChild(std::move(body));
    column->addChild(std::move(footer));
    return column;
}

// The overlay is made on first request. The build asked for here wraps the page in it, and later
// calls return the same view.
OverlayView* FrameworkView::overlay() {
    if (!m_overlay) {
        m_overlay = new OverlayView(this);
        markNeedsBuild();
    }
    return m_overlay;
}

void FrameworkView::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before the base class paints, because Qt allows only
        // one active painter on a widget at a time.
        QPainter painter(this);
        painter.fillRect(rect(), ViewTheme::color(QStringLiteral("background")));
    }
    WidgetView::paintEvent(event);
}

bool FrameworkView::swipeBackAllowed() const {
    FrameworkModel* model = page();
    return model && !model->drawers();
}

// The edge itself is excluded: a press at 49 starts a swipe, one at 50 does not and leaves the
// state untouched.
void FrameworkView::onDragStart(double x) {
    if (x < kEdge) {
        m_dragging = true;
        m_dragStart = x;
        m_last = x;
    }
}

void FrameworkView::onDragUpdate(double x) {
    // A swipe that turns back to the left is cancelled.
    if (x < m_last)
        m_dragging = false;
    // Once cancelled, a swipe stays cancelled until the next start: positions 20, 60, 55, 120 end
    // it at 55, and m_last remains 60.
    if (m_dragging)
        m_last = x;
}

// A swipe started at 20 must have got beyond 70 and end faster than 100 in either direction. The
// state is reset whether or not the page closes.
void FrameworkView::onDragEnd(double velocity) {
    if (m_dragging && m_last - m_dragStart > kEdge && std::abs(velocity) > kMinSpeed)
        PageNavigator::instance().back(1);
    m_dragging = false;
    m_dragStart = 0;
    m_last = 0;
}

void FrameworkView::mousePressEvent(QMouseEvent* event) {
    // Any mouse button takes the focus away, before it is decided who handles the press.
    WidgetModel::unfocus();
    if (event->button() == Qt::LeftButton && m_drawerView) {
        // A page with drawers: its drags open and move them, in place of the swipe back.
        event->accept();
        m_drawerDrags.press(mapTo(window(), event->position()), true, qint64(event->timestamp()));
        return;
    }
    if (event->button() != Qt::LeftButton || !swipeBackAllowed())
        return WidgetView::mousePressEvent(event);
    const QPointF at = mapTo(window(), event->position().toPoint());
    m_pointerDown = true;
    // Both samples start out equal, so a press released without moving has no elapsed time and a
    // speed of 0.
    m_previousPoint = m_lastPoint = at;
    m_previousTime = m_lastTime = event->timestamp();
    // Called for presses away from the edge as well; m_pointerDown then still claims the moves,
    // but m_dragging stays false and the release closes nothing.
    onDragStart(at.x());
    event->accept();
}

void FrameworkView::mouseMoveEvent(QMouseEvent* event) {
    // The press decided the route: the recogniser holds it for a page with drawers, so the swipe's
    // own state must not be touched.
    if (m_drawerDrags.isPressed()) {
        m_drawerDrags.move(mapTo(window(), event->position()), qint64(event->timestamp()));
        return;
    }
    if (!m_pointerDown)
        return WidgetView::mouseMoveEvent(event);
    const QPointF at = mapTo(window(), event->position().toPoint());
    // The last sample is moved back before being overwritten, leaving the two most recent points
    // for the speed at release.
    m_previousPoint = m_lastPoint;
    m_previousTime = m_lastTime;
    m_lastPoint = at;
    m_lastTime = event->timestamp();
    onDragUpdate(at.x());
}

void FrameworkView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drawerDrags.isPressed()) {
        m_drawerDrags.release(mapTo(window(), event->position()), qint64(event->timestamp()));
        return;
    }
    if (!m_pointerDown)
        return WidgetView::mouseReleaseEvent(event);
    m_pointerDown = false;
    const QPointF at = mapTo(window(), event->position().toPoint());
    // A release at the last point adds no sample; otherwise the two points would coincide and the
    // speed of the final move would be lost as 0.
    if (at != m_lastPoint) {
        m_previousPoint = m_lastPoint;
        m_previousTime = m_lastTime;
        m_lastPoint = at;
        m_lastTime = event->timestamp();
        onDragUpdate(at.x());
    }
    // Timestamps are in milliseconds, hence the factor 1000: 12 pixels in 16 ms give 750 pixels
    // per second. Without elapsed time the speed is 0, which is too slow to close the page.
    const qint64 elapsed = m_lastTime - m_previousTime;
    const double velocity =
        elapsed > 0 ? (m_lastPoint.x() - m_previousPoint.x()) * 1000.0 / double(elapsed) : 0;
    onDragEnd(velocity);
}

} // namespace vyn
