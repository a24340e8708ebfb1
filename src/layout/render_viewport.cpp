/*
 * Two boxes: one shows part of a child that may be longer than itself, the other stacks layers
 * over a base. A layout of the scrolling box lays out the child, sizes the box, clamps the offset,
 * places the child and then runs the callback, while setting an offset goes straight to placing
 * the child. The stack takes its size from the base, then gives each layer a rectangle worked out
 * from that size. Dry layout repeats the sizing of each box without placing anything.
 */
#include "layout/render_viewport.h"

#include <algorithm>
#include <cmath>

namespace vyn {

// Only the lower bound can be applied here, since the distance the content can move is unknown
// until a layout clamps the offset from above. NaN and infinity start at 0.
RenderScrollViewport::RenderScrollViewport(Axis axis, double scrollOffset, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_axis(axis)
    , m_offset(std::isfinite(scrollOffset) ? std::max(0.0, scrollOffset) : 0) {}

BoxConstraints RenderScrollViewport::innerConstraints(const BoxConstraints& c) const {
    if (m_axis == Axis::vertical)
        return {c.minWidth, c.maxWidth, 0, kInfinity};
    return {0, kInfinity, c.minHeight, c.maxHeight};
}

double RenderScrollViewport::viewportExtent() const {
    if (!hasSize())
        return 0;
    return m_axis == Axis::vertical ? size().height : size().width;
}

double RenderScrollViewport::contentExtent() const {
    if (!child() || !child()->hasSize())
        return 0;
    return m_axis == Axis::vertical ? child()->size().height : child()->size().width;
}

double RenderScrollViewport::maxScrollExtent() const {
    return std::max(0.0, contentExtent() - viewportExtent());
}

// The value is not clamped here: it may lie below 0 or beyond maxScrollExtent until the next
// layout brings it back. NaN and infinity leave the offset as it was.
void RenderScrollViewport::setScrollOffset(double offset) {
    if (!std::isfinite(offset))
        return;
    m_offset = offset;
    placeChild();
}

void RenderScrollViewport::placeChild() {
    if (!child())
        return;
    setChildOffset(*child(), m_axis == Axis::vertical ? Offset{0, -m_offset} : Offset{-m_offset, 0});
}

void RenderScrollViewport::performLayout() {
    if (child()) {
        child()->layout(innerConstraints(constraints()));
        setSize(constraints().constrain(child()->size()));
    } else {
        setSize(constraints().smallest());
    }
    // Must come after both sizes are set, because maxScrollExtent reads them. With content of 500
    // in a window of 200, an offset of 400 becomes 300 and the child is placed at -300; content
    // that fits brings the offset back to 0.
    m_offset = std::clamp(m_offset, 0.0, maxScrollExtent());
    placeChild();
    if (m_onLayout)
        m_onLayout(*this);
}

Size RenderScrollViewport::computeDryLayout(const BoxConstraints& c) {
    if (!child())
        return c.smallest();
    return c.constrain(child()->getDryLayout(innerConstraints(c)));
}

void RenderScrollViewport::paint(PaintContext& context, const Offset& offset) {
    // Content that fits still needs the clip once it has moved: 100 long at offset 50, its first
    // 50 lie before the leading edge.
    const bool overflows = contentExtent() > viewportExtent() || m_offset > 0;
    if (!overflows) {
        RenderProxyBox::paint(context, offset);
        return;
    }
    context.pushClip(Rect::fromSize(size(), offset), {}, Clip::hardEdge);
    RenderProxyBox::paint(context, offset);
    context.popClip();
}

std::optional<Rect> RenderScrollViewport::describeApproximatePaintClip(const RenderBox&) const {
    return Rect::fromSize(size());
}

RenderBox& RenderLayers::addLayer(std::unique_ptr<RenderBox> child, Placement placement, bool loose) {
    RenderBox& ref = addChild(std::move(child));
    // The cast is unchecked and relies on setupParentData having given the child its LayerData by
    // the time addChild returns. For the base, placement and loose are stored but layout does not
    // read them.
    auto* data = static_cast<LayerData*>(ref.parentData());
    data->placement = std::move(placement);
    data->loose = loose;
    return ref;
}

RenderLayers::Placement RenderLayers::edge(Axis axis, bool trailing, double thickness) {
    return [axis, trailing, thickness](const Size& box) -> Rect {
        // A horizontal axis gives a band at the left or right over the full height: thickness 12,
        // trailing, in a box of 100 by 50 gives left 88, width 12, height 50. A band thicker than
        // the box is cut to the box.
        if (axis == Axis::horizontal) {
            const double t = std::min(thickness, box.width);
            return {trailing ? box.width - t : 0, 0, t, box.height};
        }
        const double t = std::min(thickness, box.height);
        return {0, trailing ? box.height - t : 0, box.width, t};
    };
}

void RenderLayers::setupParentData(RenderBox& child) {
    if (!dynamic_cast<LayerData*>(child.parentData()))
        setParentData(child, std::make_unique<LayerData>());
}

Size RenderLayers::sizeFor(const BoxConstraints& c, const Size& base) const {
    Size size = c.constrain(base);
    // With a maximum width of 300, a base 120 wide gives 300. On an unbounded axis the base's size
    // stays, as there is no finite maximum to fill.
    if (m_fill) {
        if (c.hasBoundedWidth())
            size.width = c.maxWidth;
        if (c.hasBoundedHeight())
            size.height = c.maxHeight;
    }
    return size;
}

void RenderLayers::performLayout() {
    RenderBox* first = base();
    Size baseSize;
    if (first) {
        first->layout(constraints());
        baseSize = first->size();
        setChildOffset(*first, {});
    }
    const Size box = sizeFor(constraints(), baseSize);
    setSize(box);
    // Layers come after setSize because their rectangles depend on the box, and so they cannot
    // enlarge it. A layer without a placement covers the whole box.
    for (std::size_t i = 1; i < childCount(); ++i) {
        RenderBox& layer = childAt(i);
        auto* data = static_cast<LayerData*>(layer.parentData());
        const Rect rect = data->placement ? data->placement(box) : Rect::fromSize(box);
        // A placement may return a negative extent when the box is small; cut to 0, it still makes
        // valid constraints.
        const Size extent{std::max(0.0, rect.width), std::max(0.0, rect.height)};
        layer.layout(data->loose ? BoxConstraints::loose(extent) : BoxConstraints::tight(extent));
        setChildOffset(layer, {rect.left, rect.top});
    }
}

Size RenderLayers::computeDryLayout(const BoxConstraints& c) {
    RenderBox* first = base();
    return sizeFor(c, first ? first->getDryLayout(c) : Size{});
}

// Layers are left out of the intrinsic sizes, in keeping with layout, where the base alone is
// measured.
double RenderLayers::computeMinIntrinsicWidth(double height) {
    return base() ? base()->getMinIntrinsicWidth(height) : 0;
}

double RenderLayers::computeMaxIntrinsicWidth(double height) {
    return base() ? base()->getMaxIntrinsicWidth(height) : 0;
}

double RenderLayers::computeMinIntrinsicHeight(double width) {
    return base() ? base()->getMinIntrinsicHeight(width) : 0;
}

double RenderLayers::computeMaxIntrinsicHeight(double width) {
    return base() ? base()->getMaxIntrinsicHeight(width) : 0;
}

} // namespace vyn
