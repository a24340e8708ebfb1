/*
 * Builds the model of a center element from XML, constructing it with its id first and then
 * letting it deserialize the rest.
 */
#include "widgets/center/center_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<CenterModel> CenterModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<CenterModel>(ElementFactory::guarded(
        QStringLiteral("center.Model"),
        [&] {
            // A missing id attribute becomes an empty string, not an error.
            auto model = std::make_shared<CenterModel>(
                parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
            model->deserialize(element);
            return model;
        },
        true));
}

} // namespace vyn
