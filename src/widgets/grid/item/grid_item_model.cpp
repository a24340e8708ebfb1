#include "widgets/grid/item/grid_item_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/grid/grid_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

GridItemModel::GridItemModel(WidgetModel* parent, const QString& id, const Value& data)
    : DecoratedWidgetModel(parent, id, Scope::create({}, parent ? Scope::of(parent) : nullptr)) {
    m_ownScope = scope();
    if (!data.isNone())
        setData(data);
    m_dirty =
        BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(false), observableOptions({}));
}

GridItemModel::~GridItemModel() = default;

std::shared_ptr<GridItemModel> GridItemModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                      const Value& data) {
    return std::static_pointer_cast<GridItemModel>(
        ElementFactory::guarded(QStringLiteral("grid.item.Model"), [&]() -> WidgetModel::Ptr {
            auto item = std::make_shared<GridItemModel>(
                parent, element.isNull() ? QString() : ElementFactory::elementId(element), data);
            if (!element.isNull())
                item->deserialize(element);
            return item;
        }));
}

void GridItemModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    AttributeSpec quiet;
    quiet.listen = false;
    setAttribute(m_selected, QStringLiteral("selected"), Xml::get(element.node(), QStringLiteral("selected")),
                 quiet);
}

void GridItemModel::dispose() {
    if (isDisposed())
        return;
    DecoratedWidgetModel::dispose();
    if (const auto own = std::exchange(m_ownScope, nullptr))
        own->dispose();
}

GridModel* GridItemModel::grid() const {
    return isExactly<GridModel>(parent()) ? static_cast<GridModel*>(parent()) : nullptr;
}

std::optional<bool> GridItemModel::selected() const {
    return slot::flag(m_selected);
}

void GridItemModel::setSelected(bool selected) {
    AttributeSpec quiet;
    quiet.listen = false;
    if (m_selected)
        m_selected->set(Value(selected));
    else
        m_selected = BooleanObservable::create(attributeKey(QStringLiteral("selected")), Value(selected),
                                               observableOptions(quiet));
    notifyListeners(QStringLiteral("selected"), Value(selected));
}

void GridItemModel::setIndex(qint64 index) {
    if (m_index)
        m_index->set(Value(index));
    else
        m_index = IntegerObservable::create(attributeKey(QStringLiteral("index")), Value(index),
                                            observableOptions({}));
}

void GridItemModel::setClean() {
    m_dirty->set(Value(false));
}

bool GridItemModel::onTap() {
    if (GridModel* owner = grid())
        owner->onTap(this);
    return true;
}

} // namespace vyn
