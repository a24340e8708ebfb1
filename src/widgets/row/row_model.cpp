#include "widgets/row/row_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<RowModel> RowModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<RowModel>(ElementFactory::guarded(QStringLiteral("row.Model"), [&] {
        auto model = std::make_shared<RowModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    }));
}

bool RowModel::expandVertically() const {
    if (!BoxModel::expandVertically())
        return false;
    for (const ViewableWidgetModel* child : viewableChildren())
        if (child->visible() && child->expandVertically())
            return true;
    return false;
}

} // namespace vyn
