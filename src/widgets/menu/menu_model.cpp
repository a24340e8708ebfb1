/*
 * Fills a tile menu from the ITEM children of its template, from the rows of a data source, or
 * from a list handed in by code. With a data source the first ITEM becomes the prototype, from
 * which onDataSourceSuccess builds a tile per row and swaps them in through setItems. A swap
 * disposes the old tiles that are not children and notifies listeners under `list`.
 */
#include "widgets/menu/menu_model.h"

#include "helper/s.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

MenuModel::MenuModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    setBusy(false);
}

MenuModel::~MenuModel() = default;

WidgetModel::Ptr MenuModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<MenuModel>(QStringLiteral("menu.Model"), parent, element);
}

void MenuModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    disposeItems();
    m_prototype = {};
    std::vector<ItemPtr> candidates;
    for (WidgetModel* child : findChildrenOfExactType(typeid(MenuItemModel)))
        candidates.push_back(std::static_pointer_cast<MenuItemModel>(child->shared_from_this()));
    // With a data source and three ITEMs, the first becomes the prototype and the other two are
    // shown until rows arrive; without one all three are tiles.
    if (dataSourceId() && !S::isNullOrEmpty(Value(*dataSourceId())) && !candidates.empty()) {
        // The first item stands for every row: it stays a child but is never shown.
        m_prototype = WidgetModel::prototypeOf(candidates.front()->element());
        candidates.erase(candidates.begin());
    }
    m_items = std::move(candidates);
}

void MenuModel::dispose() {
    if (isDisposed())
        return;
    disposeItems();
    DecoratedWidgetModel::dispose();
}

void MenuModel::disposeItems() {
    std::vector<ItemPtr> items;
    // Emptied before the first dispose, so that nothing run by it finds disposed tiles in m_items.
    items.swap(m_items);
    // The tiles written in the template are children: the child tree disposes them.
    for (const ItemPtr& item : items)
        if (indexOfChild(item.get()) < 0)
            item->dispose();
}

void MenuModel::setItems(std::vector<ItemPtr> items) {
    disposeItems();
    m_items = std::move(items);
    notifyListeners(QStringLiteral("list"), Value());
}

QCoro::Task<bool> MenuModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    // Held in the coroutine's frame: the row builder and its lambda use `this` across the
    // co_await.
    const auto self = shared_from_this();
    setBusy(true);
    if (!rows.isEmpty()) {
        auto items = co_await m_rowBuild.build<MenuItemModel>(
            *this, rows, [this](const Value& row) { return MenuItemModel::fromXml(this, m_prototype, row); });
        // Left, or overtaken by newer rows: those are shown.
        if (!items)
            co_return true;
        setItems(std::move(*items));
    }
    setBusy(false);
    co_return true;
}

bool MenuModel::canExpandInfinitelyHigh() const {
    return !height() && !heightPercentage();
}

bool MenuModel::canExpandInfinitelyWide() const {
    return !width() && !widthPercentage();
}

} // namespace vyn
