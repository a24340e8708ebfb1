/*
 * Computes where a tooltip's bubble and arrow go around a trigger, and translates placement names
 * to and from text. `load` places the bubble at the requested position and, if `fits` rejects the
 * result, walks `fallbackOrder` through `firstAvailablePosition`. Both routes rely on `place`,
 * which does the geometry from the boxes given to the constructor. No method changes a member, so
 * one object can be asked repeatedly and gives the same answers.
 */
#include "widgets/tooltip/v2/src/position_manager.h"

#include <cmath>

namespace vyn {

namespace {

// Indexed by the enumerator's numeric value, so the entries must stay in the order of
// `TooltipPosition`; a reordering of either one alone would give placements the wrong names.
constexpr std::array<const char*, 12> kNames{"topStart",    "topCenter", "topEnd",      "rightStart",
                                             "rightCenter", "rightEnd",  "bottomStart", "bottomCenter",
                                             "bottomEnd",   "leftStart", "leftCenter",  "leftEnd"};

} // namespace

QString tooltipPositionName(TooltipPosition position) {
    return QString::fromLatin1(kNames[size_t(position)]);
}

TooltipPosition tooltipPositionFrom(const std::optional<QString>& text) {
    if (text) {
        // Both sides are lower-cased, because the names in the table are mixed case: " TopCenter "
        // becomes "topcenter" and matches entry 1.
        const QString wanted = text->trimmed().toLower();
        for (size_t i = 0; i < kNames.size(); ++i)
            if (QString::fromLatin1(kNames[i]).toLower() == wanted)
                return TooltipPosition(i);
    }
    return TooltipPosition::rightCenter;
}

PositionManager::PositionManager(bool arrow, ElementBox arrowBox, ElementBox trigger, ElementBox bubble,
                                 ElementBox screen, double distance, double radius)
    : m_arrow(arrow)
    , m_arrowBox(arrowBox)
    , m_trigger(trigger)
    , m_bubble(bubble)
    , m_screen(screen)
    , m_distance(distance)
    , m_radius(radius) {}

const std::array<TooltipPosition, 12>& PositionManager::fallbackOrder() {
    using P = TooltipPosition;
    // The four centred placements come first, then the top corners, the side corners and finally
    // the bottom ones. The first that fits wins, so changing this order changes where tooltips
    // land when space is short.
    static const std::array<P, 12> order{P::topCenter, P::bottomCenter, P::leftCenter,  P::rightCenter,
                                         P::topStart,  P::topEnd,       P::leftStart,   P::rightStart,
                                         P::leftEnd,   P::rightEnd,     P::bottomStart, P::bottomEnd};
    return order;
}

bool PositionManager::fits(const ElementBox& box) const {
    // Only the width and height of `m_screen` count, as coordinates start at the window's corner.
    // Touching an edge is a failure: in a window 800 wide, a box 300 wide at x = 500 ends at 800
    // and is refused.
    return box.x > 0 && box.x + box.width < m_screen.width && box.y > 0 &&
           box.y + box.height < m_screen.height;
}

ToolTipElementsDisplay PositionManager::load(TooltipPosition position) const {
    // The result carries its own `position`, which differs from the one asked for after a
    // fallback. Callers should draw the arrow from that field, not from their request.
    const ToolTipElementsDisplay asked = place(position);
    if (fits(asked.bubble))
        return asked;
    return firstAvailablePosition();
}

ToolTipElementsDisplay PositionManager::firstAvailablePosition() const {
    for (const TooltipPosition position : fallbackOrder()) {
        const ToolTipElementsDisplay candidate = place(position);
        if (fits(candidate.bubble))
            return candidate;
    }
    // With no room anywhere, the bubble may stick out of the window, but the caller still gets a
    // complete placement.
    return place(TooltipPosition::topCenter);
}

// For a trigger of 80x40 at (100, 200), an arrow of 16x8, a bubble of 120x50 and a distance of 10,
// `topCenter` has cx = 140. The arrow goes to (132, 182) and the bubble to (80, 132): the bubble
// ends at 182, the arrow fills 182 to 190, and 10 remain before the trigger. The arrow's depth
// `ah` is part of the gap even when `m_arrow` is false.
ToolTipElementsDisplay PositionManager::place(TooltipPosition position) const {
    using P = TooltipPosition;
    const double tx = m_trigger.x;
    const double ty = m_trigger.y;
    const double tw = m_trigger.width;
    const double th = m_trigger.height;
    const double aw = m_arrowBox.width;
    const double ah = m_arrowBox.height;
    const double bw = m_bubble.width;
    const double bh = m_bubble.height;
    const double d = m_distance;
    const double cx = tx + tw / 2;
    const double cy = ty + th / 2;
    const auto floor = [](double v) { return std::floor(v); };
    const auto ceil = [](double v) { return std::ceil(v); };

    double ax = 0;
    double ay = 0;
    double bx = 0;
    double by = 0;
    // Along a side, Start puts the near edge at the trigger's middle, Center subtracts half the
    // size and End the full size. The arrow follows the same rule with its own width, so it stays
    // lined up with that edge or middle of the bubble.
    switch (position) {
    case P::topStart:
        ax = floor(cx), ay = floor(ty - d - ah), bx = cx, by = ty - bh - d - ah;
        break;
    case P::topCenter:
        ax = floor(cx - aw / 2), ay = floor(ty - d - ah), bx = cx - bw / 2, by = ty - bh - d - ah;
        break;
    case P::topEnd:
        ax = floor(cx - aw), ay = floor(ty - d - ah), bx = cx - bw, by = ty - bh - d - ah;
        break;
    case P::rightStart:
        // Beside the trigger the arrow is turned, so its height `ah` is used up horizontally and
        // its width `aw` vertically.
        ax = floor(tx + tw + d), ay = floor(cy), bx = floor(tx + tw + d + ah), by = floor(cy);
        break;
    case P::rightCenter:
        ax = floor(tx + tw + d), ay = floor(cy - aw / 2), bx = tx + tw + d + ah, by = cy - bh / 2;
        break;
    case P::rightEnd:
        ax = floor(tx + tw + d), ay = cy - aw, bx = tx + tw + d + ah, by = cy - bh;
        break;
    case P::bottomStart:
        // Below the trigger the arrow's y rounds up, above it down, so in both cases it moves
        // towards the bubble. With ty + th + d = 250.4 and ah = 8, the arrow spans 251 to 259
        // while the bubble starts at 258.4, leaving no gap between them.
        ax = ceil(cx), ay = ceil(ty + th + d), bx = cx, by = ty + th + d + ah;
        break;
    case P::bottomCenter:
        ax = ceil(cx - aw / 2), ay = ceil(ty + th + d), bx = cx - bw / 2, by = ty + th + d + ah;
        break;
    case P::bottomEnd:
        ax = cx - aw, ay = ceil(ty + th + d), bx = cx - bw, by = ty + th + d + ah;
        break;
    case P::leftStart:
        ax = floor(tx - d - ah), ay = cy, bx = tx - bw - d - ah, by = cy;
        break;
    case P::leftCenter:
        ax = floor(tx - d - ah), ay = floor(cy - aw / 2), bx = tx - bw - d - ah, by = cy - bh / 2;
        break;
    case P::leftEnd:
        ax = floor(tx - d - ah), ay = floor(cy - aw), bx = tx - bw - d - ah, by = cy - bh;
        break;
    }

    ToolTipElementsDisplay display;
    display.position = position;
    display.bubble = {bw, bh, bx, by};
    // Beside the trigger the arrow lies turned.
    const bool sideways = (position >= P::rightStart && position <= P::rightEnd) || position >= P::leftStart;
    // A 16x8 arrow gets an 8x16 box at the sides. The range test behind `sideways` depends on the
    // enum keeping the right placements together and the left ones last.
    display.arrow = sideways ? ElementBox{ah, aw, ax, ay} : ElementBox{aw, ah, ax, ay};

    double tl = m_radius;
    double tr = m_radius;
    double bl = m_radius;
    double br = m_radius;
    // Where the arrow meets the bubble off its middle, that corner is square.
    if (m_arrow) {
        // For `topStart` the bubble's left edge and the arrow both begin at cx and the arrow hangs
        // below, so they meet at the bottom-left. `rightEnd` reaches the same corner from the
        // side: both end at cy and the arrow is on the left.
        switch (position) {
        case P::topStart:
        case P::rightEnd:
            bl = 0;
            break;
        case P::topEnd:
        case P::leftEnd:
            br = 0;
            break;
        case P::rightStart:
        case P::bottomStart:
            tl = 0;
            break;
        case P::bottomEnd:
        case P::leftStart:
            tr = 0;
            break;
        // Centred placements meet the bubble in the middle of an edge, so all four corners stay
        // round.
        default:
            break;
        }
    }
    display.radiusTopLeft = tl;
    display.radiusTopRight = tr;
    display.radiusBottomLeft = bl;
    display.radiusBottomRight = br;
    return display;
}

} // namespace vyn
