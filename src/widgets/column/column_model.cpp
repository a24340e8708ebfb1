#include "widgets/column/column_model.h"

#include "helper/xml.h"

namespace vyn {

std::shared_ptr<ColumnModel> ColumnModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<ColumnModel>(ElementFactory::guarded(QStringLiteral("column.Model"), [&] {
        auto model = std::make_shared<ColumnModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    }));
}

bool ColumnModel::expandHorizontally() const {
    if (!BoxModel::expandHorizontally())
        return false;
    for (const ViewableWidgetModel* child : viewableChildren())
        if (child->visible() && child->expandHorizontally())
            return true;
    return false;
}

} // namespace vyn
