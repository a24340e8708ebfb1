/*
 * Sizes a text paragraph within box constraints. The real layout has the paragraph build and keep
 * its lines, while the dry layout and the intrinsic sizes only ask it for measurements and leave
 * the kept lines alone. A fixed width, when there is one, narrows the limits before either kind of
 * layout runs.
 */
#include "widgets/text/render_paragraph.h"

#include <algorithm>
#include <cmath>

namespace vyn {

// An infinite or NaN width counts as none given, and a negative one becomes 0.
RenderParagraph::RenderParagraph(std::shared_ptr<TextParagraph> paragraph, std::optional<double> fixedWidth)
    : m_paragraph(std::move(paragraph))
    , m_fixedWidth(fixedWidth && std::isfinite(*fixedWidth) ? std::optional(std::max(0.0, *fixedWidth))
                                                            : std::nullopt) {}

// A fixed width of 300 within limits of 0 to 200 gives a tight 200 to 200; the height limits pass
// through.
BoxConstraints RenderParagraph::widthLimits(const BoxConstraints& constraints) const {
    if (!m_fixedWidth)
        return constraints;
    const double width = constraints.constrainWidth(*m_fixedWidth);
    return {width, width, constraints.minHeight, constraints.maxHeight};
}

// Must give the size that performLayout would: the longest line's width clamped to the limits,
// then the height of the lines at that width.
Size RenderParagraph::sizeFor(const BoxConstraints& constraints) {
    const BoxConstraints limits = widthLimits(constraints);
    const double width = limits.constrainWidth(m_paragraph->maxIntrinsicWidth());
    return limits.constrain({width, m_paragraph->heightForWidth(width)});
}

void RenderParagraph::performLayout() {
    const BoxConstraints limits = widthLimits(constraints());
    const QSizeF laidOut = m_paragraph->layout(limits.minWidth, limits.maxWidth);
    setSize(limits.constrain({laidOut.width(), laidOut.height()}));
}

Size RenderParagraph::computeDryLayout(const BoxConstraints& constraints) {
    return sizeFor(constraints);
}

double RenderParagraph::computeMinIntrinsicWidth(double) {
    // No constraints are at hand here, so the fixed width is answered unclamped.
    return m_fixedWidth ? *m_fixedWidth : m_paragraph->minIntrinsicWidth();
}

double RenderParagraph::computeMaxIntrinsicWidth(double) {
    return m_fixedWidth ? *m_fixedWidth : m_paragraph->maxIntrinsicWidth();
}

double RenderParagraph::computeMinIntrinsicHeight(double width) {
    return m_paragraph->heightForWidth(m_fixedWidth.value_or(width));
}

double RenderParagraph::computeMaxIntrinsicHeight(double width) {
    return m_paragraph->heightForWidth(m_fixedWidth.value_or(width));
}

std::optional<double> RenderParagraph::computeDistanceToActualBaseline() const {
    return m_paragraph->firstBaseline();
}

} // namespace vyn
