/*
 * Builds the box of one drawer side from its element and turns the box methods "open" and "close"
 * into calls on the parent drawer's state, naming the side it was made for. Other methods go to
 * BoxModel.
 */
#include "widgets/drawer/item/drawer_item_model.h"

#include "helper/xml.h"
#include "widgets/drawer/drawer_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

DrawerItemModel::DrawerItemModel(DrawerModel* parent, const QString& id, DrawerPositions side)
    : BoxModel(parent, id)
    , m_side(side) {}

DrawerItemModel::~DrawerItemModel() = default;

std::shared_ptr<DrawerItemModel> DrawerItemModel::fromXml(DrawerModel* parent, const XmlElement& element,
                                                          DrawerPositions side) {
    // The lambda makes nothing but a DrawerItemModel, which is what allows the static cast; a null
    // result stays null.
    return std::static_pointer_cast<DrawerItemModel>(
        ElementFactory::guarded(QStringLiteral("drawerItem.Model"), [&]() -> WidgetModel::Ptr {
            auto model = std::make_shared<DrawerItemModel>(
                parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()), side);
            model->BoxModel::deserialize(element);
            return model;
        }));
}

QCoro::Task<Value> DrawerItemModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    // Spaces and case don't matter: " Open " is taken as "open".
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("open") || name == QLatin1String("close")) {
        auto* drawer = dynamic_cast<DrawerModel*>(parent());
        // Without a drawer state the call falls through to BoxModel, which gets the name as it was
        // passed.
        if (IDrawerState* state = drawer ? drawer->drawerState() : nullptr) {
            if (name == QLatin1String("open"))
                state->openDrawer(drawerSideName(m_side));
            else
                state->closeDrawer(drawerSideName(m_side));
            co_return Value();
        }
    }
    co_return co_await BoxModel::execute(caller, function, arguments);
}

} // namespace vyn
