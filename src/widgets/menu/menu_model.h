#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/menu/item/menu_item_model.h"
#include "widgets/widget/paced_rows.h"
#include "widgets/widget/xml_element.h"

#include <memory>
#include <vector>

namespace vyn {

/// The element MENU: a scrolling grid of large tiles, either the ITEM elements of the template or, with
/// a data source, one tile per row built from the first ITEM (the prototype). The launcher builds one
/// in code, a tile per connected application.
class MenuModel final : public DecoratedWidgetModel {
public:
    using ItemPtr = std::shared_ptr<MenuItemModel>;

    MenuModel(WidgetModel* parent, const QString& id);
    ~MenuModel() override;

    /// The menu of `element`, or null after logging the failure under "menu.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const std::vector<ItemPtr>& items() const { return m_items; }
    /// Puts `items` in place of the tiles (the launcher's, made in code); the tiles it replaces that the
    /// menu built are disposed.
    void setItems(std::vector<ItemPtr> items);
    const XmlElement& prototype() const { return m_prototype; }

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    bool canExpandInfinitelyHigh() const override;
    bool canExpandInfinitelyWide() const override;

private:
    void disposeItems();

    std::vector<ItemPtr> m_items;
    PacedRows m_rowBuild;
    XmlElement m_prototype;
};

} // namespace vyn
