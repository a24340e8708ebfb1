#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

/// Opens a child scope inside a page: the models built from its children live in it, bindings inside
/// resolve there first and then up through the enclosing scopes, and models outside reach values inside
/// only by naming the scope's id.
class ScopeModel : public DecoratedWidgetModel {
public:
    ScopeModel(WidgetModel* parent, const QString& id = {});
    static std::shared_ptr<ScopeModel> fromXml(WidgetModel* parent, const XmlElement& element);

    /// Disposes the children, then the child scope.
    void dispose() override;
};

} // namespace vyn
