/*
 * Holds the plain value types that layout works with: points, sizes, rectangles, alignments,
 * insets and corner radii. Lengths are doubles, y grows downwards, and a default value is all
 * zeros. Construction neither checks nor clamps, so negative, infinite or NaN members travel on
 * until a method deals with them. Equality compares members exactly, without tolerance.
 */
#pragma once

#include <algorithm>
#include <limits>

namespace vyn {

/// An unbounded maximum in box constraints.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Offset {
    double dx = 0;
    double dy = 0;

    Offset operator+(const Offset& o) const { return {dx + o.dx, dy + o.dy}; }
    Offset operator-(const Offset& o) const { return {dx - o.dx, dy - o.dy}; }
    bool operator==(const Offset&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    /// True when a side is 0 or less.
    bool isEmpty() const { return width <= 0 || height <= 0; }
    // Half-open: the left and top edges belong to the box, the right and bottom ones do not, so a
    // point on the edge shared by two adjacent boxes is in only one of them.
    bool contains(const Offset& p) const { return p.dx >= 0 && p.dx < width && p.dy >= 0 && p.dy < height; }
    bool operator==(const Size&) const = default;
};

struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    static Rect fromSize(const Size& s, const Offset& origin = {}) {
        return {origin.dx, origin.dy, s.width, s.height};
    }
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

/// A point inside a box, x and y from -1 (left, top) to 1 (right, bottom).
struct Alignment {
    double x = 0;
    double y = 0;

    static constexpr Alignment topLeft() { return {-1, -1}; }
    static constexpr Alignment topCenter() { return {0, -1}; }
    static constexpr Alignment topRight() { return {1, -1}; }
    static constexpr Alignment centerLeft() { return {-1, 0}; }
    static constexpr Alignment center() { return {0, 0}; }
    static constexpr Alignment centerRight() { return {1, 0}; }
    static constexpr Alignment bottomLeft() { return {-1, 1}; }
    static constexpr Alignment bottomCenter() { return {0, 1}; }
    static constexpr Alignment bottomRight() { return {1, 1}; }

    /// Where a child goes when `free` is the parent's size less the child's size.
    Offset alongSize(const Size& free) const {
        // With 100 free, x of -1, 0 and 1 gives 0, 50 and 100. A child 20 wider than its parent
        // has -20 free, so centring puts it at -10 and it overhangs equally on both sides.
        return {free.width / 2 + x * free.width / 2, free.height / 2 + y * free.height / 2};
    }
    bool operator==(const Alignment&) const = default;
};

struct EdgeInsets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static EdgeInsets all(double v) { return {v, v, v, v}; }
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
    bool isZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    /// Each side below 0 becomes 0.
    EdgeInsets nonNegative() const {
        // With 0.0 as the first argument, std::max turns a NaN side into 0 as well.
        return {std::max(0.0, left), std::max(0.0, top), std::max(0.0, right), std::max(0.0, bottom)};
    }
    bool operator==(const EdgeInsets&) const = default;
};

/// Circular corner radii.
struct BorderRadius {
    double topLeft = 0;
    double topRight = 0;
    double bottomLeft = 0;
    double bottomRight = 0;

    static BorderRadius circular(double r) { return {r, r, r, r}; }
    // A negative radius counts as none here, whereas a negative inset makes EdgeInsets::isZero
    // false.
    bool isZero() const { return topLeft <= 0 && topRight <= 0 && bottomLeft <= 0 && bottomRight <= 0; }
    bool operator==(const BorderRadius&) const = default;
};

} // namespace vyn
