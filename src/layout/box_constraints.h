#pragma once

#include "layout/geometry.h"

#include <optional>
#include <string>

namespace vyn {

/// The minimum and maximum width and height a render box may take; a maximum may be infinite (unbounded).
struct BoxConstraints {
    double minWidth = 0;
    double maxWidth = kInfinity;
    double minHeight = 0;
    double maxHeight = kInfinity;

    static BoxConstraints tight(const Size& s) { return {s.width, s.width, s.height, s.height}; }
    /// Tight in each dimension that is given, unconstrained in the other.
    static BoxConstraints tightFor(std::optional<double> width, std::optional<double> height);
    static BoxConstraints loose(const Size& s) { return {0, s.width, 0, s.height}; }

    bool hasBoundedWidth() const { return maxWidth < kInfinity; }
    bool hasBoundedHeight() const { return maxHeight < kInfinity; }
    bool hasTightWidth() const { return minWidth >= maxWidth; }
    bool hasTightHeight() const { return minHeight >= maxHeight; }
    bool isTight() const { return hasTightWidth() && hasTightHeight(); }
    /// Minima not negative and maxima not below their minima.
    bool isNormalized() const;

    /// A width kept within the minimum and maximum; the minimum wins when they cross.
    double constrainWidth(double width) const { return std::max(minWidth, std::min(maxWidth, width)); }
    double constrainHeight(double height) const { return std::max(minHeight, std::min(maxHeight, height)); }
    Size constrain(const Size& s) const { return {constrainWidth(s.width), constrainHeight(s.height)}; }
    Size smallest() const { return {constrainWidth(0), constrainHeight(0)}; }
    Size biggest() const { return {constrainWidth(kInfinity), constrainHeight(kInfinity)}; }

    /// The same maxima with both minima 0.
    BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
    /// Shrunk by the insets on each axis, never below 0.
    BoxConstraints deflate(const EdgeInsets& insets) const;
    /// These constraints kept within `outer`: each bound is clamped into outer's range.
    BoxConstraints enforce(const BoxConstraints& outer) const;
    /// Tight at the given width and/or height, each clamped into these constraints first.
    BoxConstraints tighten(std::optional<double> width, std::optional<double> height) const;
    /// Negative minima become 0 and a maximum below its minimum is raised to it.
    BoxConstraints normalize() const;

    std::string toString() const;
    bool operator==(const BoxConstraints&) const = default;
};

/// The constraints every child of a flex, stack or wrap renderer is laid out with: box constraints of a
/// type of their own, holding the same four values.
struct LocalBoxConstraints : BoxConstraints {
    static LocalBoxConstraints from(const BoxConstraints& c) {
        LocalBoxConstraints local;
        static_cast<BoxConstraints&>(local) = c;
        return local;
    }
};

} // namespace vyn
