#pragma once

#include "layout/geometry.h"
#include "widgets/drawer/drawer_positions.h"

#include <QPointF>
#include <Qt>

#include <array>
#include <optional>

namespace vyn {

/// What the drawer rules know of each side: whether it has a box, and its depth (none: the whole
/// extent).
struct DrawerSideSpec {
    bool present = false;
    std::optional<double> size;
};
using DrawerSideSpecs = std::array<DrawerSideSpec, 4>;

/// Which side is out and where each sheet stands. A sheet's offset is the distance from its inner edge
/// (the one facing the page) to the opposite edge of the layer: the extent when it is closed, the
/// extent less its size when it is fully out; none counts as closed.
struct DrawerState {
    std::optional<DrawerPositions> openSide;
    std::array<std::optional<double>, 4> offsets;
    /// Position changes animate instead of jumping.
    bool animating = false;
    /// A close was started and is not complete.
    bool closing = false;

    std::optional<double>& offset(DrawerPositions side) { return offsets[size_t(side)]; }
    std::optional<double> offset(DrawerPositions side) const { return offsets[size_t(side)]; }
};

/// The rules of the edge drawers, kept apart from the view that draws them: opening and closing a side,
/// the drags that pull a sheet out or push it back, and where sheets and handles stand. `extent` is
/// the width for left and right and the height for top and bottom; left and right answer only
/// horizontal drags, top and bottom only vertical ones.
class DrawerRules {
public:
    /// A drag that starts this close to an edge opens that edge's drawer.
    static constexpr double kOpenZone = 90;
    /// The band of the close shortcut and beyond the fully open sheet.
    static constexpr double kBand = 45;
    /// A fling faster than this (px/s) decides the end of a drag.
    static constexpr double kFlingSpeed = 300;
    /// How far a sheet must be out (or pushed back), for a side as deep as the extent.
    static constexpr double kTravel = 200;

    static double extentOf(DrawerPositions side, const Size& area) {
        return isHorizontalSide(side) ? area.width : area.height;
    }
    /// The offset of a fully open side: the extent less its size, or 0 without size.
    static double openOffset(DrawerPositions side, const DrawerSideSpecs& sides, const Size& area);

    /// Opens a side at once (its sheet slides out).
    static void open(DrawerState& state, DrawerPositions side, const DrawerSideSpecs& sides,
                     const Size& area);
    /// Starts closing a side (its sheet slides back; the side stays open until the close completes).
    static void close(DrawerState& state, DrawerPositions side, const Size& area);
    /// The close is complete: no side is open.
    static void completeClose(DrawerState& state);

    /// A drag on the page starts: near an edge it opens that edge's side at its closed offset.
    static void dragOpen(DrawerState& state, const DrawerSideSpecs& sides, const Size& area,
                         const QPointF& position, Qt::Orientation axis);
    /// A drag moves: a page drag puts the sheet's inner edge under the pointer (past the band beyond
    /// the open position it slides fully open); a sheet drag moves the sheet with the pointer (near
    /// its own edge, moving towards it, it closes).
    static void dragSheet(DrawerState& state, const DrawerSideSpecs& sides, const Size& area,
                          const QPointF& position, double delta, Qt::Orientation axis, bool fromPage);
    /// A drag ends: the side opens fully or closes, by the fling and how far the sheet is out.
    static void dragEnd(DrawerState& state, const DrawerSideSpecs& sides, const Size& area, double velocity,
                        Qt::Orientation axis, bool fromDrawer);

    /// The size of every sheet: the open side's depth across its axis, the layer's size otherwise.
    static Size sheetSize(const DrawerState& state, const DrawerSideSpecs& sides, const Size& layer);
    /// Where a side's sheet lies in a layer of `layer`'s size (an unset offset counts as closed).
    static Rect sheetRect(DrawerPositions side, const DrawerState& state, const DrawerSideSpecs& sides,
                          const Size& layer, std::optional<double> offset);
    /// Where a side's handle pill lies: 10 px further out than the sheet's inner edge, centred along
    /// the edge.
    static Rect handleRect(DrawerPositions side, const Size& layer, std::optional<double> offset);
};

} // namespace vyn
