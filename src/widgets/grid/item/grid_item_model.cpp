/*
 * Reads a grid item, keeps the form fields found below it and hands its tap to the grid that holds
 * it.
 */
#include "widgets/grid/item/grid_item_model.h"

#include "widgets/form/form_model.h"
#include "widgets/grid/grid_model.h"

namespace vyn {

GridItemModel::GridItemModel(WidgetModel* parent, const QString& id, const Value& data)
    : CollectionItemModel(parent, id, data) {}

GridItemModel::~GridItemModel() = default;

std::shared_ptr<GridItemModel> GridItemModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                      const Value& data) {
    return build<GridItemModel>(QStringLiteral("grid.item.Model"), parent, element, data);
}

void GridItemModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    readSelected(element.node());
    // The fields are gathered from the children, so this has to come after the base call has read
    // the element.
    m_fields = FormModel::getFields(children());
}

void GridItemModel::dispose() {
    if (isDisposed())
        return;
    m_fields.clear();
    CollectionItemModel::dispose();
}

bool GridItemModel::holdsAnswers() const {
    for (const auto& field : m_fields)
        if (field->touched())
            return true;
    return false;
}

GridModel* GridItemModel::grid() const {
    // The cast is made only once the type check has passed; any other parent gives null, which
    // onTap() tests for.
    return isExactly<GridModel>(parent()) ? static_cast<GridModel*>(parent()) : nullptr;
}

bool GridItemModel::onTap() {
    if (GridModel* owner = grid())
        owner->onTap(this);
    // True is answered even when the item has no grid and nothing was selected.
    return true;
}

} // namespace vyn
