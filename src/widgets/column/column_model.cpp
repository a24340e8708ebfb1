/*
 * Builds columns from XML and narrows the box's rule for taking the full width.
 */
#include "widgets/column/column_model.h"

namespace vyn {

std::shared_ptr<ColumnModel> ColumnModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ColumnModel>(QStringLiteral("column.Model"), parent, element);
}

// The box rule can only forbid growth here; allowing it takes a child as well, so an empty column
// never expands.
bool ColumnModel::expandHorizontally() const {
    if (!BoxModel::expandHorizontally())
        return false;
    for (const ViewableWidgetModel* child : viewableChildren())
        if (child->visible() && child->expandHorizontally())
            return true;
    return false;
}

} // namespace vyn
