#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vyn {

/// The edge a drawer slides in from.
enum class DrawerPositions { top, bottom, left, right };

/// The four sides in the order the drawer reads them.
inline constexpr std::array<DrawerPositions, 4> kDrawerSides{DrawerPositions::top, DrawerPositions::bottom,
                                                             DrawerPositions::left, DrawerPositions::right};

/// "top", "bottom", "left" or "right".
QString drawerSideName(DrawerPositions side);
/// The side a name gives exactly (lower case), or none.
std::optional<DrawerPositions> drawerSideOf(const QString& name);
/// Whether the side slides along the horizontal axis (left and right).
inline bool isHorizontalSide(DrawerPositions side) {
    return side == DrawerPositions::left || side == DrawerPositions::right;
}

} // namespace vyn
