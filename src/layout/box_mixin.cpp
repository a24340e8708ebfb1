/*
 * Turns a child's model into the constraints it is laid out with. Percentage bases are found by
 * walking up the render tree to the nearest bounded node, with the screen as the fallback. The
 * model's fixed sizes are applied first, then its limits, then the replacement of unbounded
 * maxima, and normalising comes last.
 */
#include "layout/box_mixin.h"

#include "layout/screen_size.h"

namespace vyn {

RenderBox* BoxMixin::parentOf(const RenderBox& node) {
    for (RenderBox* ancestor = node.parent(); ancestor; ancestor = ancestor->parent()) {
        if (ancestor->isLayoutBuilder()) {
            return ancestor->parent();
        }
    }
    return nullptr;
}

// A node that has never been laid out has no current constraints and is passed over like an unbounded
// one; during layout every ancestor has been laid out already.
double BoxMixin::widthOf(const RenderBox* node) {
    for (; node; node = node->parent()) {
        if (node->hasConstraints() && node->constraints().hasBoundedWidth()) {
            return node->constraints().maxWidth;
        }
    }
    return ScreenSize::get().width;
}

double BoxMixin::heightOf(const RenderBox* node) {
    for (; node; node = node->parent()) {
        if (node->hasConstraints() && node->constraints().hasBoundedHeight()) {
            return node->constraints().maxHeight;
        }
    }
    return ScreenSize::get().height;
}

BoxConstraints BoxMixin::getChildLayoutConstraints(const BoxConstraints& constraints, const RenderBox& child,
                                                   const ILayoutModel& model) {
    // An invisible child is forced to zero size before its size rules are read.
    if (!model.visible()) {
        return BoxConstraints{0, 0, 0, 0};
    }
    // The search starts at the parent, so the child's own earlier constraints have no influence.
    const double parentWidth = widthOf(child.parent());
    const double parentHeight = heightOf(child.parent());

    BoxConstraints c = constraints;
    // The model's size is clamped into the incoming range: 400 within 0..300 gives 300..300.
    if (auto width = model.getWidth(parentWidth)) {
        c = c.tighten(*width, std::nullopt);
    }
    if (auto height = model.getHeight(parentHeight)) {
        c = c.tighten(std::nullopt, *height);
    }
    // Limits only ever narrow the range here; they may cross, which normalising settles below.
    if (!c.hasTightWidth()) {
        // A minimum may pass the maximum: 0..200 with a minimum of 250 becomes 250..200, which
        // ends as 250..250.
        if (auto minWidth = model.getMinWidth(parentWidth); minWidth && *minWidth > c.minWidth) {
            c.minWidth = *minWidth;
        }
        if (auto maxWidth = model.getMaxWidth(parentWidth); maxWidth && *maxWidth < c.maxWidth) {
            c.maxWidth = *maxWidth;
        }
    }
    if (!c.hasTightHeight()) {
        if (auto minHeight = model.getMinHeight(parentHeight); minHeight && *minHeight > c.minHeight) {
            c.minHeight = *minHeight;
        }
        if (auto maxHeight = model.getMaxHeight(parentHeight); maxHeight && *maxHeight < c.maxHeight) {
            c.maxHeight = *maxHeight;
        }
    }
    // This runs after the limits, so a finite maximum from the model takes precedence.
    if (!c.hasBoundedWidth() && model.canExpandInfinitelyWide()) {
        c.maxWidth = parentWidth;
    }
    if (!c.hasBoundedHeight() && model.canExpandInfinitelyHigh()) {
        c.maxHeight = parentHeight;
    }
    return c.normalize();
}

} // namespace vyn
