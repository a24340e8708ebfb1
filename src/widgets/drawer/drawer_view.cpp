/*
 * Keeps one DrawerState for a page's edge drawers and draws the page, its handles and its sheets
 * from it. Events, box methods, the back button and drags lead to DrawerRules calls that edit
 * m_state, and changed() then asks for a new build. There follow() moves the shown positions
 * towards the state's offsets, at once or through animations whose steps place the widgets without
 * building again. When a sheet's slide reaches its end, finishedAnimation() runs a queued request
 * and, after a short wait, completes a close.
 */
#include "widgets/drawer/drawer_view.h"

#include "event/event_manager.h"
#include "helper/clock.h"
#include "layout/overlay_stack.h"
#include "layout/screen_size.h"
#include "views/render_view_host.h"
#include "views/frame_scheduler.h"
#include "views/surface_view.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/drawer/item/drawer_item_model.h"
#include "widgets/framework/page_navigator.h"

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace vyn {

namespace {

// In milliseconds. Handles run 100 ms longer than sheets, so they arrive last, but the end of a
// slide is judged by the sheet alone.
constexpr int kSheetMs = 400;
constexpr int kHandleMs = 500;
// After a slide ends, drags wait this long before they move a sheet again.
constexpr int kSettleMs = 100;
constexpr double kPillRadius = 2;

// The order sheets and handles are drawn in.
constexpr std::array<DrawerPositions, 4> kDrawOrder{DrawerPositions::left, DrawerPositions::right,
                                                    DrawerPositions::top, DrawerPositions::bottom};

// Together with the view's address these names identify its listeners, so removeEvents() must use
// the same pairs as registerEvents().
const QString kOnOpen = QStringLiteral("drawerOnOpen");
const QString kOnClose = QStringLiteral("drawerOnClose");

/// A sheet: a surface that shows its side's box while that side is out and takes the drags made on it.
class DrawerSheetView final : public SurfaceView {
public:
    using SurfaceView::SurfaceView;

    // Called on every build of the drawer, so it asks for a build of the sheet only when the box
    // or its visibility differs.
    void setBox(const WidgetModel::Ptr& box, bool shown) {
        if (box == m_box && shown == m_shown)
            return;
        m_box = box;
        m_shown = shown;
        markNeedsBuild();
    }

protected:
    // A side that is not out builds an empty box; the sheet itself stays in place and can still be
    // moved.
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override {
        if (!m_shown || !m_box)
            return emptyBox();
        WidgetView* view = childView(m_box);
        if (!view)
            return emptyBox();
        return view->mount();
    }

private:
    WidgetModel::Ptr m_box;
    bool m_shown = false;
};

Qt::Orientation orientationOf(DrawerPositions side) {
    return isHorizontalSide(side) ? Qt::Horizontal : Qt::Vertical;
}

Qt::Orientation orientationOf(DragAxis axis) {
    return axis == DragAxis::vertical ? Qt::Vertical : Qt::Horizontal;
}

} // namespace

DrawerView::DrawerView(std::shared_ptr<DrawerModel> model, ContentMaker content, QWidget* parent)
    : WidgetView(std::move(model), parent)
    , m_makeContent(std::move(content)) {
    registerEvents();
    QPointer<DrawerView> self(this);
    // If the view is already gone, the check answers true and does not hold the page back.
    m_leaveCheck =
        PageNavigator::instance().addLeaveCheck(this, [self] { return !self || self->preventPop(); });
}

DrawerView::~DrawerView() {
    PageNavigator::instance().removeLeaveCheck(m_leaveCheck);
    removeEvents();
    // Sheet animations are the ones tied to finishedAnimation(), which starts a timer and asks for
    // a build; neither may happen while the view is being destroyed.
    for (auto& animation : m_sheetAnimations)
        if (animation)
            animation->disconnect();
}

// Null when the model is of another type, so callers test the result before using it.
DrawerModel* DrawerView::drawers() const {
    return dynamic_cast<DrawerModel*>(model());
}

void DrawerView::registerEvents() {
    // The search starts at the drawer's own model and stops at the nearest ancestor that manages
    // events; if there is none, nothing is registered.
    for (WidgetModel* owner = model(); owner; owner = owner->parent()) {
        auto* manager = dynamic_cast<IEventManager*>(owner);
        if (!manager)
            continue;
        // The owner is remembered weakly: removeEvents() then finds the same manager without
        // walking the parents again, and does nothing if it has died.
        m_events = owner->weak_from_this();
        manager->registerEventListener(EventTypes::open, {this, kOnOpen},
                                       [this](const EventPtr& e) { onOpen(e); });
        manager->registerEventListener(
            EventTypes::close, {this, kOnClose}, [this](const EventPtr& e) { onClose(e); }, 0);
        return;
    }
}

void DrawerView::removeEvents() {
    const WidgetModel::Ptr owner = m_events.lock();
    if (auto* manager = dynamic_cast<IEventManager*>(owner.get())) {
        manager->removeEventListener(EventTypes::open, {this, kOnOpen});
        manager->removeEventListener(EventTypes::close, {this, kOnClose});
    }
    m_events.reset();
}

DrawerSideSpecs DrawerView::specs() const {
    DrawerSideSpecs specs;
    // Without a model the sides keep their defaults and count as absent.
    if (const DrawerModel* model = drawers())
        for (DrawerPositions side : kDrawerSides)
            specs[size_t(side)] = {model->box(side) != nullptr, model->side(side).size};
    return specs;
}

Size DrawerView::actionArea() const {
    // The drawer sets no size of its own: the window's is the measure.
    if (const QWidget* top = window(); top && top != this)
        return {double(top->width()), double(top->height())};
    // Reached when the view is itself the top-level widget: the layer of the last build serves, or
    // the screen before there is one.
    return m_layer.isEmpty() ? ScreenSize::get() : m_layer;
}

void DrawerView::changed() {
    markNeedsBuild();
}

// Ignores unknown names and sides without a box. If another side is out, that one closes first and
// this one opens from the callback.
void DrawerView::openDrawer(const QString& sideText) {
    const std::optional<DrawerPositions> side = drawerSideOf(sideText);
    const DrawerModel* model = drawers();
    if (!side || !model || !model->box(*side))
        return;
    // The side is captured by value because the request may run long after this call returns;
    // specs and area are read only then, so they are current.
    const auto openRequested = [this, side = *side] {
        DrawerRules::open(m_state, side, specs(), actionArea());
        changed();
    };
    if (m_state.openSide && *m_state.openSide != *side) {
        closeDrawer(drawerSideName(*m_state.openSide), openRequested);
        return;
    }
    // Opening the side that is closing takes the close back.
    m_state.closing = false;
    // Drops a queued switch. With left out, opening right queues right behind left's close;
    // opening left again before that close ends must not let right open afterwards.
    m_pendingCallback = nullptr;
    openRequested();
}

void DrawerView::closeDrawer(const QString& sideText, std::function<void()> cb) {
    const std::optional<DrawerPositions> side = drawerSideOf(sideText);
    // Only the side that is out can be closed; the others are already shut.
    if (!side || m_state.openSide != side)
        return;
    // One callback is held at a time, so a later close replaces it, even with an empty one. It
    // runs when the sheet's slide ends.
    m_pendingCallback = std::move(cb);
    DrawerRules::close(m_state, *side, actionArea());
    changed();
}

// Runs when a sheet's slide reaches its end, for opening and closing alike. A queued callback is
// served right away, while a plain close is completed only after the settle time.
void DrawerView::finishedAnimation() {
    // Stays true through the settle time, so a side opened by the callback below slides out
    // instead of jumping.
    m_state.animating = true;
    QPointer<DrawerView> self(this);
    m_settle = Clock::instance().singleShot(kSettleMs, [self] {
        if (!self)
            return;
        DrawerState& state = self->m_state;
        state.animating = false;
        // With a side out, its offset must survive, for example when the callback has just opened
        // another one. Cleared offsets count as closed, and the next build fills them in.
        if (!state.openSide)
            state.offsets = {};
        if (state.closing)
            DrawerRules::completeClose(state);
        self->changed();
    });
    if (m_pendingCallback) {
        // The old side has to be gone before the callback opens the next, since the state holds a
        // single open side.
        DrawerRules::completeClose(m_state);
        // Emptied before the call, so the callback runs once and may itself queue a new one.
        const std::function<void()> callback = std::exchange(m_pendingCallback, nullptr);
        callback();
    }
    changed();
}

bool DrawerView::preventPop() {
    if (!m_state.openSide)
        return true;
    // Closing without a callback also cancels a queued switch, so going back while one side gives
    // way to another leaves both shut.
    closeDrawer(drawerSideName(*m_state.openSide));
    return false;
}

void DrawerView::onOpen(const EventPtr& event) {
    const std::optional<QString> url = event->parameter(QStringLiteral("url"));
    const DrawerModel* model = drawers();
    // An empty url is turned away here, as it would otherwise match a side whose id is empty.
    if (!url || url->isEmpty() || !model)
        return;
    // If two sides share an id, the first in drawing order answers: left, right, top, bottom.
    for (DrawerPositions side : kDrawOrder)
        if (model->side(side).id == *url) {
            // The event counts as handled once an id matches, even if openDrawer() then ignores
            // the side because it has no box.
            event->setHandled();
            openDrawer(drawerSideName(side));
            return;
        }
}

void DrawerView::onClose(const EventPtr& event) {
    const std::optional<QString> window = event->parameter(QStringLiteral("window"));
    const DrawerModel* model = drawers();
    if (!window || window->isEmpty() || !model)
        return;
    for (DrawerPositions side : kDrawOrder)
        if (model->side(side).id == *window) {
            event->setHandled();
            closeDrawer(drawerSideName(side));
            return;
        }
}

void DrawerView::onDragOpen(const QPointF& position, Qt::Orientation axis) {
    const std::optional<DrawerPositions> before = m_state.openSide;
    DrawerRules::dragOpen(m_state, specs(), actionArea(), position, axis);
    if (m_state.openSide != before)
        changed();
}

void DrawerView::onDragSheet(const QPointF& position, double delta, Qt::Orientation axis, bool fromPage) {
    // Drag updates come in quick succession; comparing with a copy avoids a build for those that
    // change nothing.
    const DrawerState before = m_state;
    DrawerRules::dragSheet(m_state, specs(), actionArea(), position, delta, axis, fromPage);
    if (m_state.offsets != before.offsets || m_state.animating != before.animating ||
        m_state.openSide != before.openSide || m_state.closing != before.closing)
        changed();
}

void DrawerView::onDragEnd(double velocity, Qt::Orientation axis, bool fromDrawer) {
    const DrawerState before = m_state;
    DrawerRules::dragEnd(m_state, specs(), actionArea(), velocity, axis, fromDrawer);
    if (m_state.offsets != before.offsets || m_state.animating != before.animating ||
        m_state.openSide != before.openSide)
        changed();
}

void DrawerView::animate(std::unique_ptr<QVariantAnimation>& animation, std::optional<double>& shown,
                         double target, int duration, bool sheet) {
    // The first position is taken over directly, so sheets don't slide into place when the page
    // first appears.
    if (!shown) {
        shown = target;
        return;
    }
    // This test comes before the one on `animating`: the settle timer can clear that flag 100 ms
    // into a new 400 ms slide, and the build that follows must let the slide run on, as its target
    // is unchanged.
    const bool running = animation && animation->state() == QAbstractAnimation::Running;
    if (running && animation->endValue().toDouble() == target)
        return;
    // While a finger drags the sheet, it must follow at once; a slide still running would pull it
    // elsewhere.
    if (!m_state.animating) {
        if (animation)
            animation->stop();
        shown = target;
        return;
    }
    // Sides that don't move must not start a slide without distance, as its end would call
    // finishedAnimation(). A running slide that merely passes the target still has to be
    // redirected.
    if (*shown == target && !running)
        return;
    if (!animation) {
        animation = std::make_unique<QVariantAnimation>();
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // `shown` is an element of a member array, so the reference holds as long as the view.
        // Connecting only on creation keeps later slides from adding second connections.
        QObject::connect(animation.get(), &QVariantAnimation::valueChanged, this,
                         [this, &shown](const QVariant& value) {
                             shown = value.toDouble();
                             // A slide moves the sheets and handles alone: nothing is built again.
                             placeSlides();
                         });
        if (sheet)
            QObject::connect(animation.get(), &QVariantAnimation::finished, this,
                             [this] { finishedAnimation(); });
    }
    // Stopping midway does not emit finished. The new slide starts where the sheet stands: turned
    // back at 250 towards 400, it covers the remaining 150 in the full duration.
    animation->stop();
    animation->setDuration(duration);
    animation->setStartValue(*shown);
    animation->setEndValue(target);
    animation->start();
}

void DrawerView::placeSlides() {
    // As the frame places views: each edge on a whole pixel.
    const auto place = [](QWidget* widget, const Rect& rect) {
        if (!widget)
            return;
        // Both edges are rounded and the size is their difference: 10.4 to 20.6 becomes 10 to 21,
        // so 11 wide, whereas rounding the width of 10.2 would give 10.
        const int x0 = int(std::lround(rect.left));
        const int y0 = int(std::lround(rect.top));
        widget->setGeometry(x0, y0, int(std::lround(rect.right())) - x0,
                            int(std::lround(rect.bottom())) - y0);
    };
    const DrawerSideSpecs sides = specs();
    for (DrawerPositions side : kDrawerSides) {
        const size_t i = size_t(side);
        place(m_sheets[i], DrawerRules::sheetRect(side, m_state, sides, m_layer, m_sheetShown[i]));
        place(m_handles[i], DrawerRules::handleRect(side, m_layer, m_handleShown[i]));
    }
}

void DrawerView::follow(const Size& layer) {
    for (DrawerPositions side : kDrawerSides) {
        const size_t i = size_t(side);
        // An unset offset means closed, at the extent. In a layer 400 wide, a left side of size
        // 300 slides from 400 to 100 when it opens.
        const double target = m_state.offsets[i].value_or(DrawerRules::extentOf(side, layer));
        animate(m_sheetAnimations[i], m_sheetShown[i], target, kSheetMs, true);
        animate(m_handleAnimations[i], m_handleShown[i], target, kHandleMs, false);
    }
}

std::unique_ptr<RenderBox> DrawerView::build(const BoxConstraints& constraints) {
    // Cleared first, so that after an early return, or for a side without sheet or handle,
    // placeSlides() and the getters don't meet views of an earlier build.
    m_tapTarget = nullptr;
    m_sheets.fill(nullptr);
    m_handles.fill(nullptr);
    DrawerModel* model = drawers();
    if (!model)
        return offstage();
    onLayout(constraints);
    const double height = model->myMaxHeightOrDefault();
    const double width = model->myMaxWidthOrDefault();
    m_layer = {width, height};
    if (!model->visible())
        return offstage();

    // With no side out, the closed offsets follow the layer: if its width grows from 400 to 600,
    // left and right move to 600 and stay outside the page.
    if (!m_state.openSide)
        for (DrawerPositions side : kDrawerSides)
            m_state.offset(side) = DrawerRules::extentOf(side, m_layer);

    // A drawer area that changes size closes the side that is out, after the frame.
    bool resized = false;
    // An unset height marks the first build, which has no earlier size to compare with.
    if (!m_lastHeight) {
        m_lastHeight = height;
        m_lastWidth = width;
    } else if (height != *m_lastHeight) {
        m_lastHeight = height;
        resized = true;
    } else if (width != m_lastWidth) {
        m_lastWidth = width;
        resized = true;
    }
    if (resized && m_state.openSide) {
        QPointer<DrawerView> self(this);
        FrameScheduler::instance().addPostFrameCallback([self] {
            // Checked again because the view may be gone or the side closed by the time the frame
            // ends.
            if (self && self->m_state.openSide)
                self->closeDrawer(drawerSideName(*self->m_state.openSide));
        });
    }
    // Must come before the rectangles below, which read the shown positions it sets.
    follow(m_layer);

    auto layer = std::make_unique<RenderOverlayStack>();
    m_content = keptView<WidgetView>(&m_contentKey, m_makeContent);
    if (m_content)
        layer->addFill(m_content->mount());

    // Added after the content and before handles and sheets, so it covers the page but leaves an
    // open sheet's own drags to the sheet.
    if (m_state.openSide) {
        m_tapTarget = keptView<SurfaceView>(&m_tapKey, [this](QWidget* parent) {
            auto* target = new SurfaceView(parent);
            GestureRecognizer::Handlers handlers;
            handlers.onTap = [this] {
                // Reads the side that is out at the time of the tap, not the one that was out when
                // the target was made.
                if (m_state.openSide)
                    closeDrawer(drawerSideName(*m_state.openSide));
            };
            // The target lies over the page: drags that start on it are the page's drags.
            handlers.horizontalDrag = handlers.verticalDrag = true;
            handlers.dragSlop = GestureRecognizer::kSurfaceDragSlop;
            handlers.onDragStart = [this](const GestureDrag& d) {
                onDragOpen(d.position, orientationOf(d.axis));
            };
            handlers.onDragUpdate = [this](const GestureDrag& d) {
                onDragSheet(d.position, d.primaryDelta, orientationOf(d.axis), true);
            };
            handlers.onDragEnd = [this](const GestureDrag& d) {
                onDragEnd(d.primaryVelocity, orientationOf(d.axis), false);
            };
            target->gestures().setHandlers(std::move(handlers));
            return target;
        });
        layer->addFill(m_tapTarget->mount());
    }

    const QColor pill = ViewTheme::color(QStringLiteral("onsurfacevariant"));
    for (DrawerPositions side : kDrawOrder) {
        const size_t i = size_t(side);
        if (!model->side(side).handle)
            continue;
        auto* handle = keptView<SurfaceView>(&m_handleKeys[i], [](QWidget* parent) {
            auto* view = new SurfaceView(parent);
            view->setCursor(Qt::PointingHandCursor);
            return view;
        });
        handle->setFill(pill, kPillRadius);
        m_handles[i] = handle;
        const Rect rect = DrawerRules::handleRect(side, m_layer, m_handleShown[i]);
        // Placed where the handle stands when the layer is laid out, which may be during a slide.
        layer->addPlaced(
            handle->mount(),
            [size = Size{rect.width, rect.height}](const Size&) { return BoxConstraints::tight(size); },
            [this, side](const Size&, const Size&) {
                const Rect at = DrawerRules::handleRect(side, m_layer, m_handleShown[size_t(side)]);
                return Offset{at.left, at.top};
            });
    }

    const DrawerSideSpecs sides = specs();
    for (DrawerPositions side : kDrawOrder) {
        const size_t i = size_t(side);
        DrawerItemModel* box = model->box(side);
        if (!box)
            continue;
        auto* sheet = keptView<DrawerSheetView>(&m_sheetKeys[i], [this, side](QWidget* parent) {
            auto* view = new DrawerSheetView(parent);
            GestureRecognizer::Handlers handlers;
            // A sheet takes drags only along its own axis: left and right horizontal ones, top and
            // bottom vertical ones.
            handlers.horizontalDrag = isHorizontalSide(side);
            handlers.verticalDrag = !handlers.horizontalDrag;
            handlers.dragSlop = GestureRecognizer::kSurfaceDragSlop;
            const Qt::Orientation axis = orientationOf(side);
            handlers.onDragUpdate = [this, axis](const GestureDrag& d) {
                onDragSheet(d.position, d.primaryDelta, axis, false);
            };
            handlers.onDragEnd = [this, axis](const GestureDrag& d) {
                onDragEnd(d.primaryVelocity, axis, true);
            };
            view->gestures().setHandlers(std::move(handlers));
            return view;
        });
        // The box stays visible while its sheet slides back, since the side remains the open one
        // until the close completes.
        sheet->setBox(box->shared_from_this(), m_state.openSide == side);
        m_sheets[i] = sheet;
        const Rect rect = DrawerRules::sheetRect(side, m_state, sides, m_layer, m_sheetShown[i]);
        layer->addPlaced(
            sheet->mount(),
            [size = Size{rect.width, rect.height}](const Size&) { return BoxConstraints::tight(size); },
            [this, side](const Size&, const Size&) {
                // The specs are read afresh because this runs at layout, when the local `sides` of
                // the build may no longer exist.
                const Rect at =
                    DrawerRules::sheetRect(side, m_state, specs(), m_layer, m_sheetShown[size_t(side)]);
                return Offset{at.left, at.top};
            });
    }
    return applyConstraints(std::move(layer), model->constraints());
}

// Sheets obtain their content through childView(), so the box model of a side needs its view
// registered before a drawer is built.
void registerDrawerViews() {
    registerDrawerElement();
    ViewFactory::registerView<DrawerItemModel, BoxView>();
}

} // namespace vyn
