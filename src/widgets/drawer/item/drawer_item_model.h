#pragma once

#include "widgets/box/box_model.h"
#include "widgets/drawer/drawer_positions.h"

namespace vyn {

class DrawerModel;

/// The box of one side of a page's drawers: an ordinary box whose "open" and "close" methods open and
/// close its side.
class DrawerItemModel : public BoxModel {
public:
    DrawerItemModel(DrawerModel* parent, const QString& id, DrawerPositions side);
    ~DrawerItemModel() override;

    /// The box of a side element, or null after logging the failure under "drawerItem.Model".
    static std::shared_ptr<DrawerItemModel> fromXml(DrawerModel* parent, const XmlElement& element,
                                                    DrawerPositions side);

    DrawerPositions side() const { return m_side; }
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

private:
    DrawerPositions m_side;
};

} // namespace vyn
