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

    static void registerBuilder(const std::type_info& modelType, Builder builder);
    /// Registers `V(std::shared_ptr<M>, QWidget*)` as the view of models of exactly class `M`.
    template <class M, class V> static void registerView() {
        registerBuilder(typeid(M),
                        [](const std::shared_ptr<WidgetModel>& model, QWidget* parent) -> WidgetView* {
                            return new V(std::static_pointer_cast<M>(model), parent);
                        });
    }
    static bool hasView(const std::type_info& modelType);
    /// A new view of `model` under `parent`, or null when its class has no view.
    static WidgetView* create(const std::shared_ptr<WidgetModel>& model, QWidget* parent);
};

} // namespace vyn
