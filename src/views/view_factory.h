#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <typeinfo>

namespace vyn {

class WidgetModel;
class WidgetView;

/// The views of models, by the model's exact class. Each subsystem registers the views of its models at
/// start-up, as it registers the models with the element factory.
class ViewFactory {
public:
    using Builder = std::function<WidgetView*(const std::shared_ptr<WidgetModel>& model, QWidget* parent)>;

    /// `reactive` views are wrapped in the animations attached to their model (see `setAnimationWrapper`)
    /// and by the installed wrappers (see `setWrapper`); the others are always shown bare.
    static void registerBuilder(const std::type_info& modelType, Builder builder, bool reactive = true);
    /// Registers `V(std::shared_ptr<M>, QWidget*)` as the view of models of exactly class `M`.
    template <class M, class V> static void registerView(bool reactive = true) {
        registerBuilder(
            typeid(M),
            [](const std::shared_ptr<WidgetModel>& model, QWidget* parent) -> WidgetView* {
                return new V(std::static_pointer_cast<M>(model), parent);
            },
            reactive);
    }
    static bool hasView(const std::type_info& modelType);
    /// A new view of `model` under `parent`, or null when its class has no view: the registered view,
    /// wrapped in the model's attached animations when it has any and its view is reactive. A view whose
    /// building fails is replaced by the failure builder's view when one is installed, else null.
    static WidgetView* create(const std::shared_ptr<WidgetModel>& model, QWidget* parent);
    /// The registered view of `model` alone, without the animations attached to it.
    static WidgetView* createBare(const std::shared_ptr<WidgetModel>& model, QWidget* parent);

    /// Makes the view of a drawn model with attached animations: those animations' views around the
    /// model's bare view. The animation subsystem installs it (empty: the bare view is shown).
    static void setAnimationWrapper(Builder wrapper);

    /// Wraps the view just made for `model` in another (a tooltip or an animation around it) and answers
    /// the outer view, or `view` itself when it has nothing to add.
    using Wrapper = std::function<WidgetView*(const std::shared_ptr<WidgetModel>& model, WidgetView* view,
                                              QWidget* parent)>;
    /// Installs the wrapper called `name` (replacing one of that name); wrappers apply in the order
    /// they were first installed, the first innermost.
    static void setWrapper(const QString& name, Wrapper wrapper);

    /// Makes the view shown in place of one that failed to build, from the failure's text.
    using FailureBuilder = std::function<WidgetView*(const std::shared_ptr<WidgetModel>& model,
                                                     const QString& error, QWidget* parent)>;
    /// Installs `builder` (empty: a failed view is left out).
    static void setFailureBuilder(FailureBuilder builder);
};

} // namespace vyn
