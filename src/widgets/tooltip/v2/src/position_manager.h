#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vyn {

/// Where a tooltip's bubble lies around its trigger: the side first, then where along that side (Center
/// on the trigger's middle, Start beginning at it, End ending at it).
enum class TooltipPosition {
    topStart,
    topCenter,
    topEnd,
    rightStart,
    rightCenter,
    rightEnd,
    bottomStart,
    bottomCenter,
    bottomEnd,
    leftStart,
    leftCenter,
    leftEnd,
};

/// The placement's name ("topCenter", ...).
QString tooltipPositionName(TooltipPosition position);
/// The placement whose name, lower-cased, equals `text` trimmed and lower-cased; `rightCenter` for
/// none or any other text.
TooltipPosition tooltipPositionFrom(const std::optional<QString>& text);

/// A rectangle: its size and its top-left corner.
struct ElementBox {
    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    bool operator==(const ElementBox&) const = default;
};

/// Where the pieces of a shown tooltip go: the bubble, the arrow (its corner), the placement taken
/// and the bubble's corner radii.
struct ToolTipElementsDisplay {
    ElementBox bubble;
    ElementBox arrow;
    TooltipPosition position = TooltipPosition::rightCenter;
    double radiusTopLeft = 0;
    double radiusTopRight = 0;
    double radiusBottomLeft = 0;
    double radiusBottomRight = 0;
};

/// One placement request, in window coordinates: places the bubble at the position asked for when it
/// fits in the window, else at the first position of a fixed order that fits, else at `topCenter`.
/// Nothing is shifted or clamped.
class PositionManager {
public:
    PositionManager(bool arrow, ElementBox arrowBox, ElementBox trigger, ElementBox bubble, ElementBox screen,
                    double distance, double radius);

    ToolTipElementsDisplay load(TooltipPosition position) const;
    /// The placement of `position`, whether it fits or not.
    ToolTipElementsDisplay place(TooltipPosition position) const;
    /// Whether a bubble at `box` lies strictly inside the window.
    bool fits(const ElementBox& box) const;

    /// The order in which placements are tried when the one asked for does not fit.
    static const std::array<TooltipPosition, 12>& fallbackOrder();

private:
    ToolTipElementsDisplay firstAvailablePosition() const;

    bool m_arrow;
    ElementBox m_arrowBox;
    ElementBox m_trigger;
    ElementBox m_bubble;
    ElementBox m_screen;
    double m_distance;
    double m_radius;
};

} // namespace vyn
