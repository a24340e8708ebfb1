#include "layout/plain_column.h"

#include <algorithm>

namespace vyn {

template <class Measure> Size RenderPlainColumn::sizeFor(const BoxConstraints& c, Measure measure) const {
    const BoxConstraints childConstraints{0, c.maxWidth, 0, kInfinity};
    double width = 0;
    double height = 0;
    visitChildren([&](RenderBox& child) {
        const Size s = measure(child, childConstraints);
        width = std::max(width, s.width);
        height += s.height;
    });
    return c.constrain({width, c.hasBoundedHeight() ? c.maxHeight : height});
}

void RenderPlainColumn::performLayout() {
    const Size size = sizeFor(constraints(), [](RenderBox& child, const BoxConstraints& cc) {
        child.layout(cc);
        return child.size();
    });
    setSize(size);
    double y = 0;
    visitChildren([&](RenderBox& child) {
        child.parentData()->offset = {(size.width - child.size().width) / 2, y};
        y += child.size().height;
    });
}

Size RenderPlainColumn::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
}

double RenderPlainColumn::computeMinIntrinsicWidth(double height) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result = std::max(result, child.getMinIntrinsicWidth(height)); });
    return result;
}

double RenderPlainColumn::computeMaxIntrinsicWidth(double height) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result = std::max(result, child.getMaxIntrinsicWidth(height)); });
    return result;
}

double RenderPlainColumn::computeMinIntrinsicHeight(double width) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result += child.getMinIntrinsicHeight(width); });
    return result;
}

double RenderPlainColumn::computeMaxIntrinsicHeight(double width) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result += child.getMaxIntrinsicHeight(width); });
    return result;
}

std::optional<double> RenderPlainColumn::computeDistanceToActualBaseline() const {
    std::optional<double> result;
    visitChildren([&](RenderBox& child) {
        if (!result) {
            if (auto baseline = child.getDistanceToBaseline()) {
                result = *baseline + child.offset().dy;
            }
        }
    });
    return result;
}

} // namespace vyn
