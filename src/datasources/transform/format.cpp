/*
 * Builds the element through the shared factory; the rows pass through it unchanged.
 */
#include "datasources/transform/format.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr Format::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Format>(QStringLiteral("format.Model"), parent, element);
}

} // namespace vyn
