/*
 * Creates a select's model from its XML element; options and value are left to the base class.
 */
#include "widgets/select/select_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

SelectModel::~SelectModel() = default;

WidgetModel::Ptr SelectModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<SelectModel>(QStringLiteral("select.Model"), parent, element);
}

} // namespace vyn
