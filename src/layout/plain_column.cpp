/*
 * Sizes and places children either one after the other or on top of one another. In both renderers
 * one size function takes the way to measure a child as a parameter: real layout passes a step
 * that lays the child out, dry layout one that only asks, so the two follow the same arithmetic.
 * Real layout then makes a second pass for the offsets, once the children have sizes. Intrinsic
 * sizes are folded from the children's own answers.
 */
#include "layout/plain_column.h"

#include <algorithm>

namespace vyn {

// Two children of 100 x 40 and 120 x 60 in a column with maxima 300 x 500 give 100 along and 120
// across. The result is 120 x 500 when the column fills, 120 x 100 when it does not, if the
// minimums are no larger.
template <class Measure> Size RenderPlainLine::sizeFor(const BoxConstraints& c, Measure measure) const {
    const bool vertical = m_axis == Axis::vertical;
    const BoxConstraints childConstraints =
        vertical ? BoxConstraints{0, c.maxWidth, 0, kInfinity} : BoxConstraints{0, kInfinity, 0, c.maxHeight};
    double along = 0;
    double across = 0;
    visitChildren([&](RenderBox& child) {
        const Size s = measure(child, childConstraints);
        along += vertical ? s.height : s.width;
        across = std::max(across, vertical ? s.width : s.height);
    });
    const double maxAlong = vertical ? c.maxHeight : c.maxWidth;
    // An unbounded maximum cannot be filled, so the children's sum stands; taking it would make
    // the line infinitely long.
    if (m_fillMain && maxAlong < kInfinity)
        along = maxAlong;
    return c.constrain(vertical ? Size{across, along} : Size{along, across});
}

void RenderPlainLine::performLayout() {
    const Size size = sizeFor(constraints(), [](RenderBox& child, const BoxConstraints& cc) {
        child.layout(cc);
        return child.size();
    });
    setSize(size);
    // Offsets need a second pass because centring uses the line's final thickness, known only
    // after all children are measured and the constraints applied. In a column 120 wide, a child
    // 100 wide leaves 20 of room and goes to 10.
    const bool vertical = m_axis == Axis::vertical;
    double along = 0;
    visitChildren([&](RenderBox& child) {
        const double room = vertical ? size.width - child.size().width : size.height - child.size().height;
        const double across = m_centerCross ? room / 2 : 0;
        setChildOffset(child, vertical ? Offset{across, along} : Offset{along, across});
        along += vertical ? child.size().height : child.size().width;
    });
}

Size RenderPlainLine::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
}

// For a column with children 40 and 60 high, the height is 100; with widths 100 and 120, the width
// is 120. Without children the result is 0.
template <class Measure> double RenderPlainLine::intrinsic(Axis along, Measure measure) const {
    double result = 0;
    visitChildren([&](RenderBox& child) {
        const double value = measure(child);
        result = along == m_axis ? result + value : std::max(result, value);
    });
    return result;
}

double RenderPlainLine::computeMinIntrinsicWidth(double height) {
    return intrinsic(Axis::horizontal, [&](RenderBox& child) { return child.getMinIntrinsicWidth(height); });
}

double RenderPlainLine::computeMaxIntrinsicWidth(double height) {
    return intrinsic(Axis::horizontal, [&](RenderBox& child) { return child.getMaxIntrinsicWidth(height); });
}

double RenderPlainLine::computeMinIntrinsicHeight(double width) {
    return intrinsic(Axis::vertical, [&](RenderBox& child) { return child.getMinIntrinsicHeight(width); });
}

double RenderPlainLine::computeMaxIntrinsicHeight(double width) {
    return intrinsic(Axis::vertical, [&](RenderBox& child) { return child.getMaxIntrinsicHeight(width); });
}

std::optional<double> RenderPlainLine::computeDistanceToActualBaseline() const {
    std::optional<double> result;
    visitChildren([&](RenderBox& child) {
        // The visit cannot be stopped early, so later children are skipped once a baseline is
        // found. The child's offset turns its baseline into this node's coordinates: 12 in a child
        // placed at 40 gives 52, which holds only after layout has set the offsets.
        if (!result) {
            if (auto baseline = child.getDistanceToBaseline()) {
                result = *baseline + child.offset().dy;
            }
        }
    });
    return result;
}

// Width and height are maximised separately, so the size may be no single child's: 100 x 150 and
// 200 x 50 give 200 x 150 before the constraints apply.
template <class Measure> Size RenderPlainStack::sizeFor(const BoxConstraints& c, Measure measure) const {
    const BoxConstraints childConstraints = c.loosen();
    Size size;
    visitChildren([&](RenderBox& child) {
        const Size s = measure(child, childConstraints);
        size.width = std::max(size.width, s.width);
        size.height = std::max(size.height, s.height);
    });
    return c.constrain(size);
}

void RenderPlainStack::performLayout() {
    setSize(sizeFor(constraints(), [](RenderBox& child, const BoxConstraints& cc) {
        child.layout(cc);
        return child.size();
    }));
    visitChildren([](RenderBox& child) { setChildOffset(child, {}); });
}

Size RenderPlainStack::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
}

// Starts from 0, which is also the answer without children.
template <class Measure> double RenderPlainStack::largest(Measure measure) const {
    double result = 0;
    visitChildren([&](RenderBox& child) { result = std::max(result, measure(child)); });
    return result;
}

double RenderPlainStack::computeMinIntrinsicWidth(double height) {
    return largest([height](RenderBox& child) { return child.getMinIntrinsicWidth(height); });
}

double RenderPlainStack::computeMaxIntrinsicWidth(double height) {
    return largest([height](RenderBox& child) { return child.getMaxIntrinsicWidth(height); });
}

double RenderPlainStack::computeMinIntrinsicHeight(double width) {
    return largest([width](RenderBox& child) { return child.getMinIntrinsicHeight(width); });
}

double RenderPlainStack::computeMaxIntrinsicHeight(double width) {
    return largest([width](RenderBox& child) { return child.getMaxIntrinsicHeight(width); });
}

} // namespace vyn
