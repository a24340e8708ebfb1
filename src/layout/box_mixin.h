#pragma once

#include "layout/box_constraints.h"
#include "layout/layout_model.h"
#include "layout/render_box.h"

namespace vyn {

/// What the flex, stack and wrap renderers share: the constraints a child gets from its model, and the
/// bounded width and height found above a node, which percentages are taken of.
class BoxMixin {
public:
    /// The node that counts as `node`'s parent for sizing: the parent of the first layout-builder
    /// boundary above it (for a box renderer, the node just above its box view); none without one.
    static RenderBox* parentOf(const RenderBox& node);
    /// The finite maximum width of the current constraints of the nearest laid-out node from `node`
    /// itself upwards; the screen width when none is bounded (or `node` is none).
    static double widthOf(const RenderBox* node);
    static double heightOf(const RenderBox* node);
    /// The constraints for laying out `child` (a child of a box renderer) whose model is `model`,
    /// starting from `constraints`.
    static BoxConstraints getChildLayoutConstraints(const BoxConstraints& constraints, const RenderBox& child,
                                                    const ILayoutModel& model);
};

} // namespace vyn
