/*
 * Builds a row and decides whether it fills the height: the base class must agree, and one visible
 * child that expands vertically is then enough.
 */
#include "widgets/row/row_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<RowModel> RowModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<RowModel>(QStringLiteral("row.Model"), parent, element);
}

bool RowModel::expandVertically() const {
    if (!BoxModel::expandVertically())
        return false;
    for (const ViewableWidgetModel* child : viewableChildren())
        if (child->visible() && child->expandVertically())
            return true;
    // A row without children ends here too.
    return false;
}

} // namespace vyn
