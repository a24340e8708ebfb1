#pragma once

#include "event/event.h"
#include "widgets/animation/animation_controller.h"
#include "widgets/animation/animation_runner.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

namespace vyn {

class AnimationModel;

/// The view an animation or transition wraps, made on demand: the model it shows (the key its
/// wrapper keeps it under) and the drawn element whose place the whole chain of wrappers takes.
struct WrappedChild {
    std::shared_ptr<WidgetModel> model;
    std::function<WidgetView*(QWidget* parent)> make;
    std::shared_ptr<WidgetModel> element;
};

/// The base of the animation's view and of every transition's: it runs the controller in use (its own,
/// or one it was given by the animation element it belongs to), answers the model's methods and, with
/// its own controller, the page events `animate` and `reset`, and takes the place of the element it
/// wraps in its parent's layout, where it holds the drawing of its transitions without cutting it.
class AnimatedView : public WidgetView, public IAnimationRunner, public DrawingHolder {
public:
    /// Without `controller` the view runs its own, of the model's duration.
    AnimatedView(std::shared_ptr<AnimationModel> model, std::optional<WrappedChild> child,
                 std::shared_ptr<AnimationController> controller, QWidget* parent);
    ~AnimatedView() override;

    AnimationModel& animation() const { return *m_animation; }
    AnimationController& controller() const { return *m_controller; }
    const std::shared_ptr<AnimationController>& sharedController() const { return m_controller; }
    bool ownsController() const { return m_ownsController; }
    const std::optional<WrappedChild>& wrapped() const { return m_child; }

    /// From the start: runs forward; at the end: runs back; does nothing once a run-once animation ran.
    void start() override;
    /// Back to the start of the run at once, and no run.
    void stop() override;
    /// Back to the start of the run at once.
    void reset() override;
    /// Stops a run of its own that is away from its start, when disposing the view would.
    void endWithModel() override;

    /// The page event `animate`: for this animation (or any, without an id) starts it, or stops it when
    /// "enabled" reads false; marks the event handled.
    void onAnimate(const EventPtr& event);
    /// The page event `reset`: resets this animation when it is named or no id is given.
    void onReset(const EventPtr& event);

    /// What the wrapped element carries in its parent's layout.
    LayoutBoxChildData layoutChildData() const override;

protected:
    /// What this view shows directly (the wrapped child by default); none shows nothing.
    virtual std::optional<WrappedChild> content() const { return m_child; }
    /// The node of `content`'s view for `build` (null without one).
    std::unique_ptr<RenderBox> contentNode();
    /// The view of `content`, once made.
    WidgetView* contentView() const;
    /// Its content, whose moves (those of the transitions inside it) it holds.
    const WidgetView* heldView() const override { return contentView(); }
    /// Makes the content's view at once, so the parent's layout reads the wrapped element's data before
    /// the first build. Subclasses whose content depends on their own fields call it at the end of their
    /// constructor.
    void prepareContent();

    /// A change of the status of an own controller: completion and return to the start run the model's
    /// event strings.
    virtual void onStatus(AnimationController::Status status);
    /// Every new value of the controller in use.
    virtual void onValue(double value) {}
    /// Whether disposing the view stops an own run first (transitions do, the animation element does
    /// not).
    void setStopsWhenDisposed(bool stops) { m_stopsWhenDisposed = stops; }
    /// An own run advances only while the view is shown: it holds while its page lies under another.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listenToPage();
    void stopListeningToPage();

    std::shared_ptr<AnimationModel> m_animation;
    std::optional<WrappedChild> m_child;
    std::shared_ptr<AnimationController> m_controller;
    bool m_ownsController = false;
    bool m_stopsWhenDisposed = true;
    std::shared_ptr<WidgetModel> m_contentKey;
    std::weak_ptr<WidgetModel> m_eventOwner;
};

/// The view of the animation element: its transitions wrap the element it is attached to, all running
/// on its controller; without transitions it shows that element as it is (or its own drawn children).
/// "autoplay" starts it as soon as it is made.
class AnimationView final : public AnimatedView {
public:
    /// The animation element always runs its own controller: `controller` is not used.
    AnimationView(std::shared_ptr<AnimationModel> model, std::optional<WrappedChild> child,
                  std::shared_ptr<AnimationController> controller, QWidget* parent);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    std::optional<WrappedChild> content() const override;
    /// Not attached to an element, its one drawn child.
    const WidgetView* heldView() const override;
};

/// The views that animations and transitions wrap around another view, by the model's exact class.
class AnimatedViews {
public:
    using Builder =
        std::function<WidgetView*(const std::shared_ptr<WidgetModel>& model, WrappedChild child,
                                  std::shared_ptr<AnimationController> controller, QWidget* parent)>;

    static void registerBuilder(const std::type_info& modelType, Builder builder);
    /// Registers `V(std::shared_ptr<M>, WrappedChild, controller, QWidget*)` for models of class `M`.
    template <class M, class V> static void registerView() {
        registerBuilder(typeid(M),
                        [](const std::shared_ptr<WidgetModel>& model, WrappedChild child,
                           std::shared_ptr<AnimationController> controller, QWidget* parent) -> WidgetView* {
                            return new V(std::static_pointer_cast<M>(model), std::move(child),
                                         std::move(controller), parent);
                        });
    }

    /// The view of the animation `model` around `child`, running on `controller` when given; null for a
    /// class without one.
    static WidgetView* create(const std::shared_ptr<WidgetModel>& model, WrappedChild child,
                              std::shared_ptr<AnimationController> controller, QWidget* parent);
    /// The view of a drawn `element` inside the views of its attached animations, the first outermost.
    static WidgetView* wrap(const std::shared_ptr<WidgetModel>& element, QWidget* parent);
};

/// Registers the views of the animation element and of every transition, and installs the wrapping of
/// drawn elements in their animations.
void registerAnimationViews();

} // namespace vyn
