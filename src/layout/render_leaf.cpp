/*
 * Sizes a node without children. The width is settled first and the height follows from it,
 * through one function that real and dry layout share.
 */
#include "layout/render_leaf.h"

#include <cmath>

namespace vyn {

RenderLeaf::RenderLeaf(Size preferred, std::optional<double> baseline)
    : m_preferred(preferred)
    , m_baseline(baseline) {}

void RenderLeaf::setPreferredSize(const Size& size) {
    if (m_preferred != size) {
        m_preferred = size;
        markNeedsLayout();
    }
}

void RenderLeaf::setHeightForWidth(HeightForWidth heightForWidth) {
    m_heightForWidth = std::move(heightForWidth);
    markNeedsLayout();
}

double RenderLeaf::heightFor(double width) const {
    if (!m_heightForWidth) {
        return m_preferred.height;
    }
    // An infinite or NaN width is swapped for the preferred one, so an intrinsic height query
    // without a width limit still gets a usable height.
    return m_heightForWidth(std::isfinite(width) ? width : m_preferred.width);
}

Size RenderLeaf::sizeFor(const BoxConstraints& c) const {
    const double width = c.constrainWidth(m_preferred.width);
    return {width, c.constrainHeight(heightFor(width))};
}

void RenderLeaf::performLayout() {
    ++m_layoutCount;
    setSize(sizeFor(constraints()));
}

Size RenderLeaf::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c);
}

} // namespace vyn
