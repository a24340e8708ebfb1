/*
 * Gives an element a scope of its own, created before the base constructor runs and linked to the
 * parent's scope, or to none without a parent.
 */
#include "widgets/scope/scope_model.h"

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
    return ElementFactory::built<ScopeModel>(QStringLiteral("scope.Model"), parent, element);
}

void ScopeModel::dispose() {
    // Fetched first, so the scope is still held once the base class has been disposed.
    const std::shared_ptr<Scope> own = scope();
    DecoratedWidgetModel::dispose();
    if (own)
        own->dispose();
}

} // namespace vyn
