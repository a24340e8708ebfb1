#include "datasources/data/data_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr DataModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("data.Model"), [&]() -> WidgetModel::Ptr {
        auto model = std::make_shared<DataModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    });
}

} // namespace vyn
