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
    return c.constrain({width, m_fillHeight && c.hasBoundedHeight() ? c.maxHeight : height});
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

template <class Measure> Size RenderPlainRow::sizeFor(const BoxConstraints& c, Measure measure) const {
    const BoxConstraints childConstraints{0, kInfinity, 0, c.maxHeight};
    Size size;
    visitChildren([&](RenderBox& child) {
        const Size s = measure(child, childConstraints);
        size.width += s.width;
        size.height = std::max(size.height, s.height);
    });
    return c.constrain(size);
}

void RenderPlainRow::performLayout() {
    setSize(sizeFor(constraints(), [](RenderBox& child, const BoxConstraints& cc) {
        child.layout(cc);
        return child.size();
    }));
    double x = 0;
    visitChildren([&](RenderBox& child) {
        child.parentData()->offset = {x, 0};
        x += child.size().width;
    });
}

Size RenderPlainRow::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
}

double RenderPlainRow::computeMinIntrinsicWidth(double height) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result += child.getMinIntrinsicWidth(height); });
    return result;
}

double RenderPlainRow::computeMaxIntrinsicWidth(double height) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result += child.getMaxIntrinsicWidth(height); });
    return result;
}

double RenderPlainRow::computeMinIntrinsicHeight(double width) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result = std::max(result, child.getMinIntrinsicHeight(width)); });
    return result;
}

double RenderPlainRow::computeMaxIntrinsicHeight(double width) {
    double result = 0;
    visitChildren([&](RenderBox& child) { result = std::max(result, child.getMaxIntrinsicHeight(width)); });
    return result;
}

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
    visitChildren([](RenderBox& child) { child.parentData()->offset = {}; });
}

Size RenderPlainStack::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
}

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
