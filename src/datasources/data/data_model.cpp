/*
 * Builds a DataModel from XML by handing parent and element unchanged to the ElementFactory.
 */
#include "datasources/data/data_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr DataModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<DataModel>(QStringLiteral("data.Model"), parent, element);
}

} // namespace vyn
