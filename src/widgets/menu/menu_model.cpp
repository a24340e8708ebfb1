#include "widgets/menu/menu_model.h"

#include "helper/s.h"
#include "widgets/widget/build_pacer.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

/// How many rows become tiles between two turns of the event loop.
constexpr qsizetype kMenuItemsPerTurn = 50;

} // namespace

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
    const auto self = shared_from_this();
    setBusy(true);
    if (!rows.isEmpty()) {
        const int delivery = ++m_delivery;
        std::vector<ItemPtr> items;
        for (qsizetype i = 0; i < rows.length(); ++i) {
            // Many rows are turned into tiles a few at a time: the window keeps painting meanwhile.
            if (i > 0 && i % kMenuItemsPerTurn == 0) {
                co_await NextTurn{};
                // Left, or newer rows came meanwhile: what was built goes, and the newer rows are shown.
                if (isDisposed() || delivery != m_delivery) {
                    for (const ItemPtr& item : items)
                        item->dispose();
                    co_return true;
                }
                // The source cleared the flag once it handed the rows over: the tiles are still coming.
                setBusy(true);
            }
            if (auto item = MenuItemModel::fromXml(this, m_prototype, rows.at(i)))
                items.push_back(item);
        }
        setItems(std::move(items));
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
