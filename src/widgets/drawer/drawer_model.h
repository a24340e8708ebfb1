#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/drawer/drawer_positions.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class DrawerItemModel;
class FrameworkModel;

/// What the drawer's side boxes ask of the view that draws the drawers.
class IDrawerState {
public:
    virtual ~IDrawerState() = default;
    virtual void openDrawer(const QString& side) = 0;
    /// Closes a side and then runs `cb` (none: nothing).
    virtual void closeDrawer(const QString& side, std::function<void()> cb = {}) = 0;
};

/// The edge drawers of a page: one box per side that its DRAWER elements name, each with its handle
/// flag, its depth ("size": none spans the whole extent) and its id, which open and close events name.
/// A page has at most one; its DRAWER elements are merged into it.
class DrawerModel : public DecoratedWidgetModel {
public:
    struct Side {
        std::shared_ptr<DrawerItemModel> box;
        bool handle = false;
        std::optional<double> size;
        std::optional<QString> id;
    };
    using Sides = std::array<Side, 4>;

    DrawerModel(WidgetModel* parent, const QString& id, Sides sides);
    ~DrawerModel() override;

    /// The one drawer model of a page from its DRAWER elements, or null (failures are logged).
    static std::shared_ptr<DrawerModel> fromXmlList(FrameworkModel& page,
                                                    const std::vector<XmlElement>& elements);
    /// The merged element: the base attributes, then the box of each side.
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const Side& side(DrawerPositions position) const { return m_sides[size_t(position)]; }
    DrawerItemModel* box(DrawerPositions position) const { return side(position).box.get(); }
    DrawerItemModel* left() const { return box(DrawerPositions::left); }
    DrawerItemModel* right() const { return box(DrawerPositions::right); }
    /// The view that draws the drawers, or null while none listens.
    IDrawerState* drawerState() const;

private:
    Sides m_sides;
};

/// Installs the page's drawer builder.
void registerDrawerElement();

} // namespace vyn
