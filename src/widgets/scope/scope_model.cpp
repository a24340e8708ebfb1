#include "widgets/scope/scope_model.h"

#include "helper/xml.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

std::shared_ptr<Scope> childScope(WidgetModel* parent, const QString& id) {
    return Scope::create(id, parent ? Scope::of(parent) : nullptr);
}

} // namespace

ScopeModel::ScopeModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id, childScope(parent, id)) {}

std::shared_ptr<ScopeModel> ScopeModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<ScopeModel>(ElementFactory::guarded(QStringLiteral("scope.Model"), [&] {
        auto model = std::make_shared<ScopeModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    }));
}

void ScopeModel::dispose() {
    const std::shared_ptr<Scope> own = scope();
    DecoratedWidgetModel::dispose();
    if (own)
        own->dispose();
}

} // namespace vyn
