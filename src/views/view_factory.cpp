/*
 * Makes the view for a model by looking up a builder under the model's class. The registration
 * tables and the installed wrappers are shared by the whole program. Creating a view runs the
 * registered builder, or the animation wrapper in its place, then passes the result through the
 * named wrappers; each of these steps runs behind the same handling of failures. Views registered
 * as not reactive stop after the first step.
 */
#include "views/view_factory.h"

#include "helper/log.h"
#include "widgets/viewable/viewable_widget_model.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"

#include <exception>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vyn {

namespace {

struct Registration {
    ViewFactory::Builder builder;
    bool reactive = true;
};

// Built on first use, so a registration made while other statics are being initialised finds it
// ready.
std::unordered_map<std::type_index, Registration>& builders() {
    static std::unordered_map<std::type_index, Registration> table;
    return table;
}

ViewFactory::Builder& animationWrapper() {
    static ViewFactory::Builder wrapper;
    return wrapper;
}

} // namespace

// A second registration for the same class replaces the first.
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
    // Only exceptions derived from std::exception are caught; others, and whatever the failure
    // builder throws, go on to the caller.
    try {
        return build(model, parent);
    } catch (const std::exception& e) {
        if (const ViewFactory::FailureBuilder& failure = failureBuilder())
            return failure(model, QString::fromUtf8(e.what()), parent);
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("View"));
        return nullptr;
    }
}

std::vector<std::pair<QString, ViewFactory::Wrapper>>& wrappers() {
    static std::vector<std::pair<QString, ViewFactory::Wrapper>> list;
    return list;
}

} // namespace

WidgetView* ViewFactory::create(const std::shared_ptr<WidgetModel>& model, QWidget* parent) {
    if (!model) {
        return nullptr;
    }
    // The model's dynamic class is matched exactly: a class derived from a registered one finds
    // nothing unless it is registered itself.
    const auto it = builders().find(std::type_index(typeid(*model)));
    if (it == builders().end()) {
        return nullptr;
    }
    const auto* viewable = dynamic_cast<const ViewableWidgetModel*>(model.get());
    const bool animated =
        it->second.reactive && viewable && !viewable->animations().empty() && animationWrapper();
    // The animation wrapper takes the builder's place and is given only the model, so it has to
    // get the inner view itself; createBare makes one without coming back here.
    WidgetView* view = guarded(model, parent, animated ? animationWrapper() : it->second.builder);
    // The installed wrappers wrap the outermost view, in the order they were installed; a view shown
    // bare (the inline frame) gets none of them either.
    if (!it->second.reactive)
        return view;
    // Each result is the next one's input: with A installed before B, the view V becomes B(A(V)).
    // After a null result nothing more is wrapped, while a failure view is wrapped like any other.
    for (const auto& [name, wrap] : wrappers()) {
        if (view && wrap) {
            view = guarded(model, parent, [&wrap, view](const std::shared_ptr<WidgetModel>& m, QWidget* p) {
                return wrap(m, view, p);
            });
        }
    }
    return view;
}

WidgetView* ViewFactory::createBare(const std::shared_ptr<WidgetModel>& model, QWidget* parent) {
    if (!model) {
        return nullptr;
    }
    const auto it = builders().find(std::type_index(typeid(*model)));
    return it == builders().end() ? nullptr : guarded(model, parent, it->second.builder);
}

void ViewFactory::setWrapper(const QString& name, Wrapper wrapper) {
    // Replacing in place keeps the wrapper's position in the order; an empty one keeps its slot
    // too and is skipped by create.
    for (auto& [existing, wrap] : wrappers())
        if (existing == name) {
            wrap = std::move(wrapper);
            return;
        }
    wrappers().emplace_back(name, std::move(wrapper));
}

void ViewFactory::setFailureBuilder(FailureBuilder builder) {
    failureBuilder() = std::move(builder);
}

} // namespace vyn
