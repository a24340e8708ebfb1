#pragma once

#include "layout/render_box.h"

namespace vyn {

/// What a build context (the object a mounted view hands its model as `context`) offers beyond
/// identity: the render node at the top of the view, from which a model reads the size and the
/// position of its view after a frame. Views implement it; models reach it with a cross-cast of the
/// context object.
class IRenderContext {
public:
    virtual ~IRenderContext() = default;
    /// The view's top render node, or null while the view has none. Its `size()` is the view's size at
    /// the last layout and its `globalOffset()` the position of its top-left corner in the window.
    virtual const RenderBox* renderObject() const = 0;
};

} // namespace vyn
