#include "views/view_factory.h"

#include "helper/log.h"
#include "widgets/viewable/viewable_widget_model.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"

#include <exception>
#include <typeindex>
#include <unordered_map>

namespace vyn {

namespace {

struct Registration {
    ViewFactory::Builder builder;
    bool reactive = true;
};

std::unordered_map<std::type_index, Registration>& builders() {
    static std::unordered_map<std::type_index, Registration> table;
    return table;
}

ViewFactory::Builder& animationWrapper() {
    static ViewFactory::Builder wrapper;
    return wrapper;
}

} // namespace

void ViewFactory::registerBuilder(const std::type_info& modelType, Builder builder, bool reactive) {
    builders()[std::type_index(modelType)] = {std::move(builder), reactive};
}

void ViewFactory::setAnimationWrapper(Builder wrapper) {
    animationWrapper() = std::move(wrapper);
}

bool ViewFactory::hasView(const std::type_info& modelType) {
    return builders().count(std::type_index(modelType)) > 0;
}

namespace {

ViewFactory::FailureBuilder& failureBuilder() {
    static ViewFactory::FailureBuilder builder;
    return builder;
}

/// Runs `build`; a failure gives the failure builder's view when one is installed, else null.
WidgetView* guarded(const std::shared_ptr<WidgetModel>& model, QWidget* parent,
                    const ViewFactory::Builder& build) {
    try {
        return build(model, parent);
    } catch (const std::exception& e) {
        if (const ViewFactory::FailureBuilder& failure = failureBuilder())
            return failure(model, QString::fromUtf8(e.what()), parent);
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("View"));
        return nullptr;
    }
}

} // namespace

WidgetView* ViewFactory::create(const std::shared_ptr<WidgetModel>& model, QWidget* parent) {
    if (!model) {
        return nullptr;
    }
    const auto it = builders().find(std::type_index(typeid(*model)));
    if (it == builders().end()) {
        return nullptr;
    }
    const auto* viewable = dynamic_cast<const ViewableWidgetModel*>(model.get());
    if (it->second.reactive && viewable && !viewable->animations().empty() && animationWrapper()) {
        return guarded(model, parent, animationWrapper());
    }
    return guarded(model, parent, it->second.builder);
}

WidgetView* ViewFactory::createBare(const std::shared_ptr<WidgetModel>& model, QWidget* parent) {
    if (!model) {
        return nullptr;
    }
    const auto it = builders().find(std::type_index(typeid(*model)));
    return it == builders().end() ? nullptr : guarded(model, parent, it->second.builder);
}

void ViewFactory::setFailureBuilder(FailureBuilder builder) {
    failureBuilder() = std::move(builder);
}

} // namespace vyn
