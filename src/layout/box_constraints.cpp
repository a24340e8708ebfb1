/*
 * Derives new min/max ranges from existing ones. Each transforming method returns a fresh value
 * and leaves the object it is called on as it was, so calls can be chained. Where bounds conflict,
 * the lower bound wins throughout.
 */
#include "layout/box_constraints.h"

#include <sstream>

namespace vyn {

BoxConstraints BoxConstraints::tightFor(std::optional<double> width, std::optional<double> height) {
    BoxConstraints c;
    if (width) {
        c.minWidth = c.maxWidth = *width;
    }
    if (height) {
        c.minHeight = c.maxHeight = *height;
    }
    return c;
}

bool BoxConstraints::isNormalized() const {
    return minWidth >= 0 && minWidth <= maxWidth && minHeight >= 0 && minHeight <= maxHeight;
}

// The new minima come first because they are the floor for the new maxima. Width 50..60 with
// horizontal insets of 80 becomes 0..0, and 50..100 with insets of 20 becomes 30..80.
BoxConstraints BoxConstraints::deflate(const EdgeInsets& insets) const {
    const double h = insets.horizontal();
    const double v = insets.vertical();
    const double deflatedMinWidth = std::max(0.0, minWidth - h);
    const double deflatedMinHeight = std::max(0.0, minHeight - v);
    return {deflatedMinWidth, std::max(deflatedMinWidth, maxWidth - h), deflatedMinHeight,
            std::max(deflatedMinHeight, maxHeight - v)};
}

// A range of 0..infinity enforced by 100..300 becomes 100..300.
BoxConstraints BoxConstraints::enforce(const BoxConstraints& outer) const {
    auto clamp = [](double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); };
    return {clamp(minWidth, outer.minWidth, outer.maxWidth), clamp(maxWidth, outer.minWidth, outer.maxWidth),
            clamp(minHeight, outer.minHeight, outer.maxHeight),
            clamp(maxHeight, outer.minHeight, outer.maxHeight)};
}

BoxConstraints BoxConstraints::tighten(std::optional<double> width, std::optional<double> height) const {
    BoxConstraints c = *this;
    if (width) {
        // The request cannot leave the current range: 500 asked of 0..200 gives 200..200.
        c.minWidth = c.maxWidth = constrainWidth(*width);
    }
    if (height) {
        c.minHeight = c.maxHeight = constrainHeight(*height);
    }
    return c;
}

BoxConstraints BoxConstraints::normalize() const {
    BoxConstraints c = *this;
    c.minWidth = std::max(0.0, c.minWidth);
    c.minHeight = std::max(0.0, c.minHeight);
    // The minima must be raised first, so that -5..-2 ends as 0..0.
    c.maxWidth = std::max(c.minWidth, c.maxWidth);
    c.maxHeight = std::max(c.minHeight, c.maxHeight);
    return c;
}

std::string BoxConstraints::toString() const {
    std::ostringstream out;
    out << "BoxConstraints(w " << minWidth << ".." << maxWidth << ", h " << minHeight << ".." << maxHeight
        << ")";
    return out.str();
}

} // namespace vyn
