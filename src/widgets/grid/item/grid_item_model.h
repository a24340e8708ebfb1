#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class GridModel;
class IntegerObservable;

/// An item of a grid (element ITEM under a GRID): its children drawn centred, in a scope of its own
/// whose data is the row it was built for (none for an item written in the template). A tap selects it.
class GridItemModel final : public DecoratedWidgetModel {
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
    std::optional<bool> selected() const;
    void setSelected(bool selected);
    void setIndex(qint64 index);
    /// A grid item is no form: never dirty.
    bool dirty() const { return false; }
    void setClean();
    /// The tap: the grid's selection; true.
    bool onTap();

private:
    std::shared_ptr<Scope> m_ownScope;
    std::shared_ptr<BooleanObservable> m_selected;
    std::shared_ptr<BooleanObservable> m_dirty;
    std::shared_ptr<IntegerObservable> m_index;
};

} // namespace vyn
