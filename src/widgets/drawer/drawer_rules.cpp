/*
 * Works out how edge drawers open, close, follow a drag and settle, as plain changes to a
 * DrawerState, and where the sheet and its handle lie. The central value is a side's offset,
 * measured from the edge opposite the drawer: the full extent means closed, and the extent less
 * the sheet's size means open. A drag from the page passes through dragOpen, which picks the side,
 * then dragSheet for each move and dragEnd for the release. The flag animating marks that an
 * offset is a target to glide to, not a position under the pointer.
 */
#include "widgets/drawer/drawer_rules.h"

#include <algorithm>

namespace vyn {

namespace {

using P = DrawerPositions;

Qt::Orientation axisOf(DrawerPositions side) {
    return isHorizontalSide(side) ? Qt::Horizontal : Qt::Vertical;
}

// The handle pill: long along its edge, thin across it.
constexpr double kPillLength = 50;
constexpr double kPillThickness = 4;
// The handle stands this much further out than the sheet's inner edge.
constexpr double kHandleGap = 10;

} // namespace

// With an extent of 400 and a size of 300 the open offset is 100. Without a size the sheet spans
// the whole extent and the offset is 0.
double DrawerRules::openOffset(DrawerPositions side, const DrawerSideSpecs& sides, const Size& area) {
    const std::optional<double> size = sides[size_t(side)].size;
    return size ? extentOf(side, area) - *size : 0;
}

void DrawerRules::open(DrawerState& state, DrawerPositions side, const DrawerSideSpecs& sides,
                       const Size& area) {
    state.animating = true;
    state.offset(side) = openOffset(side, sides, area);
    state.openSide = side;
}

// openSide stays set while the sheet slides out, because sheetSize takes the sheet's depth from
// it. completeClose clears it afterwards.
void DrawerRules::close(DrawerState& state, DrawerPositions side, const Size& area) {
    state.animating = true;
    state.closing = true;
    state.offset(side) = extentOf(side, area);
}

void DrawerRules::completeClose(DrawerState& state) {
    state.closing = false;
    state.openSide.reset();
}

// Picks the side to open from where the drag began, and only while no side is open. The side
// starts at its closed offset, so nothing shows until dragSheet moves it. In an area so small that
// the two edge zones overlap, top wins over bottom and left over right.
void DrawerRules::dragOpen(DrawerState& state, const DrawerSideSpecs& sides, const Size& area,
                           const QPointF& position, Qt::Orientation axis) {
    if (state.openSide)
        return;
    const auto start = [&](DrawerPositions side) {
        state.openSide = side;
        state.offset(side) = extentOf(side, area);
    };
    if (axis == Qt::Vertical) {
        if (position.y() < kOpenZone && sides[size_t(P::top)].present)
            start(P::top);
        else if (position.y() > area.height - kOpenZone && sides[size_t(P::bottom)].present)
            start(P::bottom);
    } else if (axis == Qt::Horizontal) {
        if (position.x() < kOpenZone && sides[size_t(P::left)].present)
            start(P::left);
        else if (position.x() > area.width - kOpenZone && sides[size_t(P::right)].present)
            start(P::right);
    }
}

void DrawerRules::dragSheet(DrawerState& state, const DrawerSideSpecs& sides, const Size& area,
                            const QPointF& position, double delta, Qt::Orientation axis, bool fromPage) {
    // The first move after an animated change only clears the flag. The sheet follows the pointer
    // from the next move on.
    if (state.animating) {
        state.animating = false;
        return;
    }
    // A drag across the open side's axis is ignored, so a left drawer does not react to vertical
    // moves.
    if (!state.openSide || axis != axisOf(*state.openSide))
        return;
    const DrawerPositions side = *state.openSide;
    const double W = area.width;
    const double H = area.height;
    const double x = position.x();
    const double y = position.y();
    const double extent = extentOf(side, area);
    const std::optional<double> size = sides[size_t(side)].size;

    if (!fromPage) {
        // A drag on the sheet closes it at once when the pointer is within kBand of the drawer's
        // own edge and still moving towards that edge.
        const bool shortcut =
            (side == P::left && x < kBand && delta < 0) || (side == P::right && W - x < kBand && delta > 0) ||
            (side == P::top && y < kBand && delta < 0) || (side == P::bottom && H - y < kBand && delta > 0);
        if (shortcut) {
            close(state, side, area);
            return;
        }
    } else {
        // A drag from the page snaps fully open once the pointer is more than kBand past the
        // sheet's open edge. Without a size there is no room past that edge, so coming within
        // kBand of the opposite side is enough.
        bool beyond = false;
        switch (side) {
        case P::left:
            beyond = size ? x > *size + kBand : x > W - kBand;
            break;
        case P::right:
            beyond = size ? x < W - *size - kBand : x < kBand;
            break;
        case P::top:
            beyond = size ? y > *size + kBand : y > H - kBand;
            break;
        case P::bottom:
            beyond = size ? y < H - *size - kBand : y < kBand;
            break;
        }
        if (beyond) {
            state.animating = true;
            state.offset(side) = openOffset(side, sides, area);
            return;
        }
    }

    // A side without a recorded offset counts as closed.
    const double current = state.offset(side).value_or(extent);
    // From the page the sheet's inner edge is put at the pointer: for a left drawer with a width
    // of 400 and x at 120 the offset is 280, so 120 of the sheet shows. On the sheet the offset
    // changes by the move alone, so the sheet does not jump to the pointer.
    double target = 0;
    switch (side) {
    case P::left:
        target = fromPage ? W - x : current - delta;
        break;
    case P::right:
        target = fromPage ? x : current + delta;
        break;
    case P::top:
        target = fromPage ? H - y : current - delta;
        break;
    case P::bottom:
        target = fromPage ? y : current + delta;
        break;
    }
    // Never further out than fully open, never further in than closed.
    if (size && target < extent - *size)
        target = extent - *size;
    else
        target = std::clamp(target, 0.0, extent);
    // With an extent of 400 and a size of 300, a target of 60 has become 100 here and a target of
    // 450 has become 400.
    state.offset(side) = target;
}

// Decides on release whether the sheet settles open or closed. An animation already under way,
// such as the snap or the shortcut in dragSheet, has set its own target and is left alone.
void DrawerRules::dragEnd(DrawerState& state, const DrawerSideSpecs& sides, const Size& area, double velocity,
                          Qt::Orientation axis, bool fromDrawer) {
    if (state.animating)
        return;
    if (!state.openSide || axis != axisOf(*state.openSide))
        return;
    const DrawerPositions side = *state.openSide;
    const double extent = extentOf(side, area);
    const std::optional<double> size = sides[size_t(side)].size;
    // Scales the travel threshold to the sheet's depth: a size of 300 in an extent of 400 needs
    // 0.75 of kTravel. An extent of zero falls back to 1 and avoids the division.
    const double share = size && extent > 0 ? *size / extent : 1;
    const double offset = state.offset(side).value_or(extent);
    // Left and top open to the right and downwards (positive speeds), right and bottom the other way.
    const double opening = side == P::left || side == P::top ? velocity : -velocity;

    bool open = false;
    // A drag from the page must earn the opening, by a fast fling or by enough of the sheet
    // showing. A drag on the sheet keeps it open unless it is flung back or pushed in by more than
    // the scaled travel from its open offset.
    if (!fromDrawer)
        open = opening > kFlingSpeed || extent - offset > kTravel * share;
    else
        open = !(-opening > kFlingSpeed || offset > extent - size.value_or(extent) + kTravel * share);

    state.animating = true;
    if (open) {
        state.offset(side) = openOffset(side, sides, area);
    } else {
        state.offset(side) = extent;
        // Unlike close, this clears openSide straight away and leaves the closing flag alone.
        state.openSide.reset();
    }
}

// The depth replaces only the measure along the open side's axis. With no side open, or no size
// given, the sheet is as large as the layer.
Size DrawerRules::sheetSize(const DrawerState& state, const DrawerSideSpecs& sides, const Size& layer) {
    Size size = layer;
    if (!state.openSide)
        return size;
    const std::optional<double> depth = sides[size_t(*state.openSide)].size;
    if (isHorizontalSide(*state.openSide))
        size.width = depth.value_or(layer.width);
    else
        size.height = depth.value_or(layer.height);
    return size;
}

// A missing offset counts as closed. For a left sheet of 300 in a layer 400 wide, offset 100 puts
// x at 0 and offset 400 puts it at -300, just out of view. The depth comes from state.openSide,
// while the side argument only chooses the edge.
Rect DrawerRules::sheetRect(DrawerPositions side, const DrawerState& state, const DrawerSideSpecs& sides,
                            const Size& layer, std::optional<double> offset) {
    const Size size = sheetSize(state, sides, layer);
    const double o = offset.value_or(extentOf(side, layer));
    switch (side) {
    case P::left:
        return {layer.width - o - size.width, 0, size.width, size.height};
    case P::right:
        return {o, 0, size.width, size.height};
    case P::top:
        return {0, layer.height - o - size.height, size.width, size.height};
    case P::bottom:
        return {0, o, size.width, size.height};
    }
    return {};
}

// Centres the pill along its edge and moves it with the sheet. In a layer 400 wide with offset
// 100, a left sheet ends at 300 and its pill covers 306 to 310, while a right sheet begins at 100
// and its pill covers 90 to 94.
Rect DrawerRules::handleRect(DrawerPositions side, const Size& layer, std::optional<double> offset) {
    const double o = offset.value_or(extentOf(side, layer)) - kHandleGap;
    switch (side) {
    case P::left:
        return {layer.width - o - kPillThickness, (layer.height - kPillLength) / 2, kPillThickness,
                kPillLength};
    case P::right:
        return {o, (layer.height - kPillLength) / 2, kPillThickness, kPillLength};
    case P::top:
        return {(layer.width - kPillLength) / 2, layer.height - o - kPillThickness, kPillLength,
                kPillThickness};
    case P::bottom:
        return {(layer.width - kPillLength) / 2, o, kPillLength, kPillThickness};
    }
    return {};
}

} // namespace vyn
