#include "views/view_factory.h"

#include "helper/log.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"

#include <exception>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vyn {

namespace {
std::unordered_map<std::type_index, ViewFactory::Builder>& builders() {
    static std::unordered_map<std::type_index, ViewFactory::Builder> table;
    return table;
}
} // namespace

void ViewFactory::registerBuilder(const std::type_info& modelType, Builder builder) {
    builders()[std::type_index(modelType)] = std::move(builder);
}

bool ViewFactory::hasView(const std::type_info& modelType) {
    return builders().count(std::type_index(modelType)) > 0;
}

namespace {

ViewFactory::FailureBuilder& failureBuilder() {
    static ViewFactory::FailureBuilder builder;
    return builder;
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
    const auto it = builders().find(std::type_index(typeid(*model)));
    if (it == builders().end()) {
        return nullptr;
    }
    try {
        WidgetView* view = it->second(model, parent);
        for (const auto& [name, wrap] : wrappers())
            if (view && wrap)
                view = wrap(model, view, parent);
        return view;
    } catch (const std::exception& e) {
        if (const FailureBuilder& failure = failureBuilder())
            return failure(model, QString::fromUtf8(e.what()), parent);
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("View"));
        return nullptr;
    }
}

void ViewFactory::setWrapper(const QString& name, Wrapper wrapper) {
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
