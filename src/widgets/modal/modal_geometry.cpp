/*
 * Works out where an in-page window stands and how large it is, on plain numbers and without
 * touching a view. Three geometries carry the state: `current` is what every operation changes,
 * while `original` and `last` are the places to go back to. Unknown sides are filled by
 * `measured`, bounded by `clamp` and then centred by `place`, which needs the size to be known by
 * then. Resizes and drags write their result to `last` as well, and `restoreTarget` compares the
 * three to choose what to restore.
 */
#include "widgets/modal/modal_geometry.h"

namespace vyn {

namespace {
constexpr double kMin = ModalGeometry::kMinimumSize;
// The centring and the drag clamp count 30 for the frame's height beyond the content, not its 60.
constexpr double kFrameExtra = 2 * ModalGeometry::kMargin;
} // namespace

// Only unknown sides are filled, so a later measurement can't undo a size that was set or dragged.
void ModalGeometry::measured(const Size& size) {
    if (!current.height)
        current.height = size.height;
    if (!current.width)
        current.width = size.width;
}

void ModalGeometry::clamp(double screenWidth, double availableHeight) {
    const auto fit = [](std::optional<double>& side, bool& atMax, double limit) {
        atMax = false;
        if (!side)
            return;
        // Reaching the limit counts as being at it: on a screen 800 wide the limit is 740, and a
        // width of exactly 740 raises the flag.
        if (*side >= limit) {
            side = limit;
            atMax = true;
        }
        // Comes after the limit, so a screen no larger than the allowance still gives the minimum
        // of 80 and not a side of 0 or less.
        if (*side <= 0)
            side = kMin;
    };
    fit(current.width, atMaxWidth, screenWidth - kScreenAllowance);
    fit(current.height, atMaxHeight, availableHeight - kScreenAllowance);
}

void ModalGeometry::place(double screenWidth, double availableHeight, double topPadding) {
    // One missing coordinate recentres both. A content 400 wide on a screen 1000 wide gets left =
    // 500 - 430 / 2 = 285.
    if (!current.left || !current.top) {
        current.left = screenWidth / 2 - (width() + kFrameExtra) / 2;
        current.top = availableHeight / 2 - (height() + kFrameExtra) / 2 + topPadding;
    }
    const auto fill = [](WindowGeometry& g, const WindowGeometry& from) {
        if (!g.left)
            g.left = from.left;
        if (!g.top)
            g.top = from.top;
        if (!g.width)
            g.width = from.width;
        if (!g.height)
            g.height = from.height;
    };
    // Filling only the gaps makes repeated calls harmless: the first known geometry stays the
    // original.
    fill(original, current);
    fill(last, current);
}

namespace {

/// How a resize handle changes the content: the sign each movement is taken with for the width and the
/// height (0: that side stays), and which values of the last geometry it records.
struct ResizeRule {
    int width;
    int height;
    bool lastLeft;
    bool lastTop;
    bool lastWidth;
    bool lastHeight;
};

ResizeRule ruleOf(ModalGeometry::Edge edge) {
    using Edge = ModalGeometry::Edge;
    switch (edge) {
    case Edge::top:
        return {0, -1, false, true, false, true};
    case Edge::bottom:
        return {0, 1, false, false, false, true};
    case Edge::left:
        return {-1, 0, true, false, true, false};
    case Edge::right:
        return {1, 0, true, false, true, false};
    case Edge::topLeft:
        return {-1, -1, true, true, true, true};
    case Edge::topRight:
        return {1, -1, false, true, true, true};
    case Edge::bottomLeft:
        return {-1, 1, true, false, true, true};
    case Edge::bottomRight:
        return {1, 1, true, true, true, true};
    }
    return {};
}

} // namespace

// All or nothing: a corner drag that takes one side below 80 changes neither. With the left handle
// and a width of 100, a `dx` of 10 gives width 90 and moves the left edge by 10, so the right edge
// stays put; a `dx` of 30 would give 70 and is refused. No upper limit is applied here; that is
// left to `clamp`.
bool ModalGeometry::resize(Edge edge, double dx, double dy) {
    const ResizeRule rule = ruleOf(edge);
    const double width = this->width() + rule.width * dx;
    const double height = this->height() + rule.height * dy;
    // Every side the handle changes must stay at the minimum or above.
    if ((rule.width && width < kMin) || (rule.height && height < kMin))
        return false;
    if (rule.width)
        current.width = width;
    if (rule.height)
        current.height = height;
    // A handle on the left or top edge moves that edge with the pointer.
    if (rule.width < 0)
        current.left = current.left.value_or(0) + dx;
    if (rule.height < 0)
        current.top = current.top.value_or(0) + dy;
    if (rule.lastLeft)
        last.left = current.left;
    if (rule.lastTop)
        last.top = current.top;
    if (rule.lastWidth)
        last.width = current.width;
    if (rule.lastHeight)
        last.height = current.height;
    return true;
}

void ModalGeometry::drag(double dx, double dy, bool modal, const Size& screen) {
    double left = current.left.value_or(0) + dx;
    double top = current.top.value_or(0) + dy;
    // With a content 400 wide on a screen 800 wide, left is held between 0 and 370.
    if (modal) {
        if (left < 0)
            left = 0;
        if (top < 0)
            top = 0;
        if (left + width() + kFrameExtra > screen.width)
            left = screen.width - (width() + kFrameExtra);
        if (top + height() + kFrameExtra > screen.height)
            top = screen.height - (height() + kFrameExtra);
    }
    current.left = left;
    current.top = top;
    last = current;
}

bool ModalGeometry::dragEnd(bool draggable, bool modal, const Size& screen) {
    if (!draggable || modal)
        return false;
    const double left = current.left.value_or(0);
    const double top = current.top.value_or(0);
    // The frame must be wholly past an edge, measured by its content size; one that just touches
    // the edge stays.
    const bool gone = left + width() < 0 || left > screen.width || top + height() < 0 || top > screen.height;
    if (!gone)
        return false;
    current.left = original.left;
    current.top = original.top;
    // `last` goes back too, or restoring it would put the window off the screen again. The size is
    // kept in both.
    last.left = original.left;
    last.top = original.top;
    return true;
}

void ModalGeometry::maximize(double screenWidth, double availableHeight) {
    // On 1000 by 700, `clamp` then leaves 940 by 640 with both flags raised. `original` and `last`
    // are untouched, so there is a geometry to return to.
    current = {0.0, 0.0, screenWidth, availableHeight};
}

ModalGeometry::Restore ModalGeometry::restoreTarget() const {
    // The original wins when both differ. Once it is restored, the next call offers `last` if that
    // differs, so double taps can alternate between the two.
    if (current != original)
        return Restore::original;
    if (current != last)
        return Restore::last;
    return Restore::none;
}

Offset ModalGeometry::tilePosition(int slot, double stackHeight) {
    // Slot 2 in a stack 600 high gives (230, 538): cards are 102 wide, which leaves 8 between
    // neighbours.
    return {10 + slot * 110.0, stackHeight - 10 - tileCardSize().height};
}

} // namespace vyn
