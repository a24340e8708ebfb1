#pragma once

#include "widgets/tooltip/v2/src/position_manager.h"

#include <QPainterPath>
#include <QSizeF>

namespace vyn {

/// The shapes a tooltip's arrow is drawn with, both pointing down in their own drawing: the triangle
/// of the centred placements and the corner wedge of the others; and how each placement turns them.
class TooltipShapes {
public:
    /// A triangle whose base is the top edge and whose rounded tip points down at the middle.
    static QPainterPath triangle(const QSizeF& size);
    /// A right-angled wedge along the left edge whose rounded tip points down near the bottom-left.
    static QPainterPath corner(const QSizeF& size);

    /// How an arrow is drawn for a placement: the painter, clockwise quarter turns, then mirroring.
    struct ArrowForm {
        bool triangle = false;
        int quarterTurns = 0;
        double scaleX = 1;
        double scaleY = 1;
    };
    static ArrowForm arrowForm(TooltipPosition position);
    /// The arrow's outline in a box of `size` (its size on screen) for `position`.
    static QPainterPath arrow(TooltipPosition position, const QSizeF& size);
};

} // namespace vyn
