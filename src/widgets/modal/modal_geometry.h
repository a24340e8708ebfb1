#pragma once

#include "layout/geometry.h"

#include <optional>

namespace vyn {

/// Where a window's frame stands and how large its content is; any value may still be unknown.
struct WindowGeometry {
    std::optional<double> left;
    std::optional<double> top;
    std::optional<double> width;
    std::optional<double> height;
    bool operator==(const WindowGeometry&) const = default;
};

/// The rules of an in-page window's geometry, kept apart from the view that applies them: clamping to
/// the screen, centring, the eight resize operations, dragging and where a dragged window may end,
/// maximizing, restoring by double tap, and where a minimized window's tile goes. The frame is the
/// content with a margin of 15 on every side and a header 30 high: (width + 30) by (height + 60).
class ModalGeometry {
public:
    static constexpr double kHeaderIconSize = 20;
    /// The smallest content width and height a resize may leave.
    static constexpr double kMinimumSize = kHeaderIconSize * 3 + 20;
    static constexpr double kMargin = 15;
    static constexpr double kHeaderHeight = 30;
    /// The content is never wider than the screen less this, nor higher than the available height less
    /// this.
    static constexpr double kScreenAllowance = 60;
    static constexpr double kCornerHandle = 24;
    static constexpr double kTileWidth = 100;
    static constexpr double kTileHeight = 50;

    enum class Edge { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };

    /// The thickness of the edge handles: 24, and 34 on touch platforms.
    static double handleThickness(bool touch) { return touch ? 34 : 24; }

    WindowGeometry current;
    /// As the window stood at its first full build.
    WindowGeometry original;
    /// As the last drag or resize left it (set at the first full build too).
    WindowGeometry last;
    bool atMaxWidth = false;
    bool atMaxHeight = false;

    bool sizeKnown() const { return current.width && current.height; }
    bool maximized() const { return atMaxWidth && atMaxHeight; }
    double width() const { return current.width.value_or(0); }
    double height() const { return current.height.value_or(0); }
    Size frameSize() const { return {width() + 2 * kMargin, height() + 2 * kMargin + kHeaderHeight}; }

    /// Fills an unknown width or height with the measured one.
    void measured(const Size& size);
    /// Keeps the content within the screen (`screenWidth` by `availableHeight`) less the allowance, and
    /// raises the at-maximum flags of the sides that reach it; a side of 0 or less becomes the minimum.
    void clamp(double screenWidth, double availableHeight);
    /// Centres a window whose position is unknown and records the first geometry as the original and
    /// the last one where they are still unknown.
    void place(double screenWidth, double availableHeight, double topPadding);

    /// Applies a resize by the pointer's movement when every side it changes stays at the minimum or
    /// above; answers whether it did.
    bool resize(Edge edge, double dx, double dy);
    /// Moves the frame; a modal window is held on the screen (by its content's size and 30, so the
    /// lowest 30 pixels of the frame may lie below the screen's edge).
    void drag(double dx, double dy, bool modal, const Size& screen);
    /// At the end of a drag of a draggable window that is not modal: a frame gone off the screen goes
    /// back to where it first stood; answers whether it did (the window is then minimized).
    bool dragEnd(bool draggable, bool modal, const Size& screen);
    /// Asks for the whole screen; the next clamp brings it within the allowance.
    void maximize(double screenWidth, double availableHeight);
    void restoreToOriginal() { current = original; }
    void restoreToLast() { current = last; }

    enum class Restore { none, original, last };
    /// What a double tap restores: the original geometry when the window left it, else the last one
    /// when it is not there, else nothing.
    Restore restoreTarget() const;

    /// The top-left corner of the tile of parking slot `slot` in a stack `stackHeight` high (its card
    /// has a margin of 1 around the tile).
    static Offset tilePosition(int slot, double stackHeight);
    static Size tileCardSize() { return {kTileWidth + 2, kTileHeight + 2}; }
};

} // namespace vyn
