/*
 * Builds the views that animate an element and drives their runs. AnimatedViews::wrap nests one
 * view for each attached animation around an element, and AnimationView nests the views of its
 * transitions in turn, all fed by its own controller. The controller's values reach onValue in the
 * views that use it, while its status reaches onStatus only in the view that made it, which then
 * updates the model and runs its event strings. Because targetValue and hasRun live on the model,
 * a run-once animation keeps its state when its view is replaced. registerAnimationViews must run
 * before elements are wrapped.
 */
#include "widgets/animation/animation_view.h"

#include "event/event_manager.h"
#include "helper/log.h"
#include "helper/s.h"
#include "layout/plain_column.h"
#include "layout/render_wrappers.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "widgets/animation/animation_child/fade/fade_transition_model.h"
#include "widgets/animation/animation_child/fade/fade_transition_view.h"
#include "widgets/animation/animation_child/flip/flip_card_model.h"
#include "widgets/animation/animation_child/flip/flip_card_view.h"
#include "widgets/animation/animation_child/rotate/rotate_transition_model.h"
#include "widgets/animation/animation_child/rotate/rotate_transition_view.h"
#include "widgets/animation/animation_child/scale/scale_transition_model.h"
#include "widgets/animation/animation_child/scale/scale_transition_view.h"
#include "widgets/animation/animation_child/size/size_transition_model.h"
#include "widgets/animation/animation_child/size/size_transition_view.h"
#include "widgets/animation/animation_child/slide/slide_transition_model.h"
#include "widgets/animation/animation_child/slide/slide_transition_view.h"
#include "widgets/animation/animation_child/transform/transform_transition_model.h"
#include "widgets/animation/animation_child/transform/transform_view.h"
#include "widgets/animation/animation_child/tween/tween_model.h"
#include "widgets/animation/animation_child/tween/tween_view.h"
#include "widgets/animation/animation_model.h"
#include "widgets/viewable/viewable_widget_model.h"

#include <exception>
#include <typeindex>
#include <unordered_map>

namespace vyn {

namespace {

// Each name joins the view's address to form a listener's key, so removal must use the same pair
// as registration.
const QString kAnimate = QStringLiteral("onAnimate");
const QString kReset = QStringLiteral("onReset");

/// Runs one of the run operations; a failure is logged at debug level and the animation keeps its
/// state.
template <class F> void guarded(F&& operation) {
    try {
        operation();
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()));
    } catch (...) {
        Log::debug(QStringLiteral("animation failed"));
    }
}

/// The model that owns the event manager nearest to `model` (itself included).
std::shared_ptr<WidgetModel> eventOwner(WidgetModel* model) {
    // Starts at the model itself and climbs through its parents; null means that none of them
    // manages events.
    for (WidgetModel* m = model; m; m = m->parent())
        if (dynamic_cast<IEventManager*>(m))
            return m->weak_from_this().lock();
    return nullptr;
}

std::unordered_map<std::type_index, AnimatedViews::Builder>& animatedBuilders() {
    static std::unordered_map<std::type_index, AnimatedViews::Builder> table;
    return table;
}

} // namespace

// Given a controller, the view only listens to its values. Without one it makes its own and also
// takes on status changes and page events.
AnimatedView::AnimatedView(std::shared_ptr<AnimationModel> model, std::optional<WrappedChild> child,
                           std::shared_ptr<AnimationController> controller, QWidget* parent)
    : WidgetView(model, parent)
    , m_animation(std::move(model))
    , m_child(std::move(child))
    , m_controller(std::move(controller)) {
    if (!m_controller) {
        const int duration = m_animation->duration();
        m_controller = std::make_shared<AnimationController>(duration, duration);
        // A run-once animation that already completed shows the end of its run again.
        if (m_animation->targetValue() == 1 && m_animation->runonce())
            m_controller->jumpToEnd();
        // Connected only after jumpToEnd, so showing the end of an earlier run again does not run
        // "oncomplete" a second time.
        connect(m_controller.get(), &AnimationController::statusChanged, this,
                [this](AnimationController::Status status) { onStatus(status); });
        m_ownsController = true;
        listenToPage();
    }
    connect(m_controller.get(), &AnimationController::valueChanged, this,
            [this](double value) { onValue(value); });
}

// Signals are cut first, so the reset below cannot come back through onStatus while the view is
// being destroyed; the target and "ondismiss" are handled by hand instead. A borrowed controller
// is only disconnected, as other views may still run on it.
AnimatedView::~AnimatedView() {
    m_controller->disconnect(this);
    if (m_ownsController) {
        stopListeningToPage();
        if (m_stopsWhenDisposed && m_controller->status() != AnimationController::Status::dismissed &&
            !m_animation->isDisposed()) {
            m_controller->reset();
            m_animation->setTargetValue(0);
            m_animation->onDismiss();
        }
        m_controller->stop();
    }
}

void AnimatedView::listenToPage() {
    const std::shared_ptr<WidgetModel> owner = eventOwner(m_animation.get());
    auto* manager = dynamic_cast<IEventManager*>(owner.get());
    if (!manager)
        return;
    // Kept as a weak pointer, so the view does not hold the owner alive after its page goes.
    m_eventOwner = owner;
    manager->registerEventListener(EventTypes::animate, {this, kAnimate},
                                   [this](const EventPtr& event) { onAnimate(event); });
    manager->registerEventListener(EventTypes::reset, {this, kReset},
                                   [this](const EventPtr& event) { onReset(event); });
}

void AnimatedView::stopListeningToPage() {
    const std::shared_ptr<WidgetModel> owner = m_eventOwner.lock();
    if (auto* manager = dynamic_cast<IEventManager*>(owner.get())) {
        manager->removeEventListener(EventTypes::animate, {this, kAnimate});
        manager->removeEventListener(EventTypes::reset, {this, kReset});
    }
}

// With runonce true, a first start goes forward, sets the target to 1 and marks the model as run;
// the next start returns at the hasRun check. With runonce false, a start after completion runs
// back and sets the target to 0.
void AnimatedView::start() {
    guarded([this] {
        AnimationModel& model = *m_animation;
        if (model.hasRun())
            return;
        if (m_controller->status() == AnimationController::Status::completed) {
            if (model.runonce())
                model.setHasRun(true);
            m_controller->reverse();
            model.setTargetValue(0);
        } else {
            // Any status but completed leads here, so a start during a run back turns it forward
            // again.
            m_controller->forward();
            model.setTargetValue(1);
            if (model.runonce())
                model.setHasRun(true);
        }
        model.onStart();
    });
}

void AnimatedView::stop() {
    guarded([this] {
        m_controller->reset();
        m_animation->setTargetValue(0);
        m_controller->stop();
    });
}

void AnimatedView::reset() {
    guarded([this] {
        m_controller->reset();
        m_animation->setTargetValue(0);
    });
}

// The status signal is still connected here, so a return to dismissed goes through onStatus and
// runs "ondismiss". Once the controller is dismissed, the destructor does not repeat it. A
// borrowed controller is left to its owner.
void AnimatedView::endWithModel() {
    if (m_ownsController && m_stopsWhenDisposed &&
        m_controller->status() != AnimationController::Status::dismissed)
        stop();
}

// Connected for an own controller only, so transitions on a shared one do not run their completion
// strings. Statuses other than the two ends leave the model unchanged.
void AnimatedView::onStatus(AnimationController::Status status) {
    if (status == AnimationController::Status::completed) {
        m_animation->setTargetValue(1);
        m_animation->onComplete();
    } else if (status == AnimationController::Status::dismissed) {
        m_animation->setTargetValue(0);
        m_animation->onDismiss();
    }
}

// A borrowed controller is not touched: it follows the visibility of the view that made it.
void AnimatedView::showEvent(QShowEvent* event) {
    if (m_ownsController)
        m_controller->setMuted(false);
    WidgetView::showEvent(event);
}

void AnimatedView::hideEvent(QHideEvent* event) {
    if (m_ownsController)
        m_controller->setMuted(true);
    WidgetView::hideEvent(event);
}

// An event with id "a" is left unhandled by an animation with id "b". One that applies is marked
// handled even if start returns early because a run-once animation has run.
void AnimatedView::onAnimate(const EventPtr& event) {
    const std::optional<QString> id = event->parameter(QStringLiteral("id"));
    if (!S::isNullOrEmpty(Value(id)) && id != m_animation->id())
        return;
    if (S::toBool(Value(event->parameter(QStringLiteral("enabled")))) == false)
        stop();
    else
        start();
    event->setHandled();
}

void AnimatedView::onReset(const EventPtr& event) {
    const std::optional<QString> id = event->parameter(QStringLiteral("id"));
    if (S::isNullOrEmpty(Value(id)) || id == m_animation->id())
        reset();
}

// content is virtual, and a call made while a base constructor runs reaches the base's version. A
// class that overrides content therefore calls this from its own constructor, as AnimationView
// does.
void AnimatedView::prepareContent() {
    if (const std::optional<WrappedChild> shown = content()) {
        m_contentKey = shown->model;
        keptChildView(shown->model, shown->make);
    }
}

WidgetView* AnimatedView::contentView() const {
    return m_contentKey ? childViewOf(m_contentKey.get()) : nullptr;
}

// Asks content again on each build, since the outermost transition may have changed, and stores
// the new key so that contentView finds the same view.
std::unique_ptr<RenderBox> AnimatedView::contentNode() {
    const std::optional<WrappedChild> shown = content();
    if (!shown)
        return nullptr;
    m_contentKey = shown->model;
    WidgetView* view = keptChildView(shown->model, shown->make);
    if (!view)
        return nullptr;
    return view->mount();
}

// Each wrapper asks the view inside it, down to the element's own view. Without a content view it
// reads the wrapped element, not the child's model, which may be another animation.
LayoutBoxChildData AnimatedView::layoutChildData() const {
    if (WidgetView* view = contentView())
        return view->layoutChildData();
    const WidgetModel* element = m_child ? m_child->element.get() : m_animation.get();
    return LayoutBoxChildData(dynamic_cast<const ILayoutModel*>(element));
}

// The null passed to the base makes it create a controller. With stopping on disposal off, losing
// the view in mid-run keeps the target as it was and runs no "ondismiss".
AnimationView::AnimationView(std::shared_ptr<AnimationModel> model, std::optional<WrappedChild> child,
                             std::shared_ptr<AnimationController>, QWidget* parent)
    : AnimatedView(std::move(model), std::move(child), nullptr, parent) {
    setStopsWhenDisposed(false);
    // Comes before the autoplay start, so the transitions' views are already listening when the
    // run begins.
    prepareContent();
    if (animation().autoplay() && !controller().isAnimating())
        start();
}

// With the transitions fade and scale around a box, the first pass puts fade around the box and
// the second puts scale around that. The result's model is then scale, while its element is still
// the box.
std::optional<WrappedChild> AnimationView::content() const {
    const std::optional<WrappedChild>& child = wrapped();
    if (!child)
        return std::nullopt;
    const std::vector<WidgetModel::Ptr>& transitions = animation().animations();
    if (transitions.empty())
        return child;
    // The first transition is the innermost; each runs on this view's controller (a nested animation
    // element runs its own).
    WrappedChild chain = *child;
    const std::shared_ptr<AnimationController> shared = sharedController();
    for (const WidgetModel::Ptr& transition : transitions) {
        WrappedChild inner = chain;
        chain.model = transition;
        chain.make = [transition, inner, shared](QWidget* parent) {
            return AnimatedViews::create(transition, inner, shared, parent);
        };
    }
    return chain;
}

const WidgetView* AnimationView::heldView() const {
    return wrapped() ? contentView() : onlyChildView(&animation());
}

// An attached animation draws only its wrapped content; its own children are drawn just when it
// stands alone.
std::unique_ptr<RenderBox> AnimationView::build(const BoxConstraints&) {
    AnimationModel& model = animation();
    if (wrapped())
        return contentNode();
    // Not attached to an element: its own drawn children, one alone or in a column from the start.
    if (!model.hasChildList() || model.children().empty())
        return offstage();
    std::vector<WidgetView*> views = childViews(model);
    if (views.size() == 1)
        return views.front()->mount();
    auto column = std::make_unique<RenderPlainColumn>();
    for (WidgetView* view : views)
        column->addChild(
            std::make_unique<RenderAlign>(Alignment::centerLeft(), std::nullopt, 1.0, view->mount()));
    return column;
}

void AnimatedViews::registerBuilder(const std::type_info& modelType, Builder builder) {
    animatedBuilders()[std::type_index(modelType)] = std::move(builder);
}

// typeid on the object gives its actual class and no base is tried, so a model derived from a
// registered class gets null unless it is registered too.
WidgetView* AnimatedViews::create(const std::shared_ptr<WidgetModel>& model, WrappedChild child,
                                  std::shared_ptr<AnimationController> controller, QWidget* parent) {
    if (!model)
        return nullptr;
    const auto it = animatedBuilders().find(std::type_index(typeid(*model)));
    if (it == animatedBuilders().end())
        return nullptr;
    return it->second(model, std::move(child), std::move(controller), parent);
}

// With attached animations A and B, the loop puts B around the element and then A around B. The
// loop only composes makers; the last line calls the outermost, and the inner ones run as each
// wrapper asks for its content.
WidgetView* AnimatedViews::wrap(const std::shared_ptr<WidgetModel>& element, QWidget* parent) {
    const auto* viewable = dynamic_cast<const ViewableWidgetModel*>(element.get());
    WrappedChild chain{element, [element](QWidget* p) { return ViewFactory::createBare(element, p); },
                       element};
    if (viewable) {
        const std::vector<WidgetModel::Ptr>& animations = viewable->animations();
        // From the last to the first, so the first attached animation is the outermost.
        for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
            const WidgetModel::Ptr animation = *it;
            // Leaving out a class without a builder keeps the element visible inside the remaining
            // animations.
            if (animatedBuilders().count(std::type_index(typeid(*animation))) == 0)
                continue;
            WrappedChild inner = chain;
            chain.model = animation;
            chain.make = [animation, inner](QWidget* p) {
                return AnimatedViews::create(animation, inner, nullptr, p);
            };
        }
    }
    return chain.make(parent);
}

} // namespace vyn

namespace vyn {

namespace {

// M must derive from AnimationModel for the cast to hold. With no wrapped child, the view draws
// the model's children without the transition's effect.
template <class M> void registerAnimationElementView() {
    // Drawn on its own (not attached to an element), an animation shows its own children.
    ViewFactory::registerBuilder(
        typeid(M),
        [](const std::shared_ptr<WidgetModel>& model, QWidget* parent) -> WidgetView* {
            return new AnimationView(std::static_pointer_cast<AnimationModel>(model), std::nullopt, nullptr,
                                     parent);
        },
        false);
}

} // namespace

// The first group serves animations drawn on their own, the second those attached to an element. A
// new transition needs a line in each; without the second, wrap passes it over.
void registerAnimationViews() {
    registerAnimationElementView<AnimationModel>();
    registerAnimationElementView<FadeTransitionModel>();
    registerAnimationElementView<RotateTransitionModel>();
    registerAnimationElementView<ScaleTransitionModel>();
    registerAnimationElementView<SizeTransitionModel>();
    registerAnimationElementView<SlideTransitionModel>();
    registerAnimationElementView<TransformTransitionModel>();
    registerAnimationElementView<TweenModel>();
    registerAnimationElementView<FlipCardModel>();
    AnimatedViews::registerView<AnimationModel, AnimationView>();
    AnimatedViews::registerView<FadeTransitionModel, FadeTransitionView>();
    AnimatedViews::registerView<RotateTransitionModel, RotateTransitionView>();
    AnimatedViews::registerView<ScaleTransitionModel, ScaleTransitionView>();
    AnimatedViews::registerView<SizeTransitionModel, SizeTransitionView>();
    AnimatedViews::registerView<SlideTransitionModel, SlideTransitionView>();
    AnimatedViews::registerView<TransformTransitionModel, TransformView>();
    AnimatedViews::registerView<TweenModel, TweenView>();
    AnimatedViews::registerView<FlipCardModel, FlipCardView>();
    ViewFactory::setAnimationWrapper(&AnimatedViews::wrap);
}

} // namespace vyn
