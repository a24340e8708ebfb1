#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/field/form_field.h"
#include "widgets/list/collection_item_model.h"

#include <memory>
#include <vector>

namespace vyn {

class GridModel;

/// An item of a grid (element ITEM under a GRID): its children drawn centred, in a scope of its own
/// whose data is the row it was built for (none for an item written in the template). A tap selects it.
class GridItemModel final : public CollectionItemModel<DecoratedWidgetModel> {
public:
    GridItemModel(WidgetModel* parent, const QString& id, const Value& data);
    ~GridItemModel() override;

    /// The item of `element` with `data`; null after logging the failure under "grid.item.Model". A null
    /// element gives an item without attributes or children.
    static std::shared_ptr<GridItemModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                  const Value& data = {});
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    GridModel* grid() const;
    /// A grid item is no form: never dirty.
    bool dirty() const { return false; }
    /// The form fields below the item, gathered when it is read.
    const std::vector<std::shared_ptr<IFormField>>& fields() const { return m_fields; }
    /// Whether the user answered a field of the item: a grid keeps no answer in its rows, so the answer
    /// lives in the item alone.
    bool holdsAnswers() const;
    /// The tap: the grid's selection; true.
    bool onTap();

private:
    std::vector<std::shared_ptr<IFormField>> m_fields;
};

} // namespace vyn
