#include "layout/item_window.h"

#include <algorithm>
#include <cmath>

namespace vyn {

ItemRange itemWindow(int count, double extent, double offset, double viewport, double cacheExtent) {
    if (count <= 0 || !(extent > 0) || !(viewport > 0) || !std::isfinite(offset))
        return {};
    const double cache = std::max(0.0, std::isfinite(cacheExtent) ? cacheExtent : 0.0);
    const double from = std::max(0.0, offset - cache);
    const double to = offset + viewport + cache;
    if (to <= 0)
        return {};
    const int first = int(std::clamp(std::floor(from / extent), 0.0, double(count)));
    // An item that only touches the far edge is not in the window.
    const int last = int(std::clamp(std::ceil(to / extent), 0.0, double(count)));
    return {first, std::max(first, last)};
}

RenderItemStrip::RenderItemStrip(Axis axis, double itemExtent, double offset, bool reversed)
    : m_axis(axis)
    , m_extent(std::max(0.0, itemExtent))
    , m_offset(offset)
    , m_reversed(reversed) {}

RenderBox& RenderItemStrip::addItem(int index, std::unique_ptr<RenderBox> child) {
    RenderBox& added = addChild(std::move(child));
    static_cast<ItemData*>(added.parentData())->index = index;
    return added;
}

int RenderItemStrip::indexOf(const RenderBox& child) {
    const auto* data = dynamic_cast<const ItemData*>(child.parentData());
    return data ? data->index : -1;
}

void RenderItemStrip::setupParentData(RenderBox& child) {
    if (!dynamic_cast<ItemData*>(child.parentData()))
        setParentData(child, std::make_unique<ItemData>());
}

void RenderItemStrip::setScrollOffset(double offset) {
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeChildren();
}

void RenderItemStrip::placeChildren() {
    for (std::size_t i = 0; i < childCount(); ++i) {
        RenderBox& child = childAt(i);
        auto* data = static_cast<ItemData*>(child.parentData());
        double along = data->index * m_extent - m_offset;
        if (m_reversed) {
            const double length = hasSize() ? (m_axis == Axis::vertical ? size().height : size().width) : 0;
            along = length - (data->index + 1) * m_extent + m_offset;
        }
        data->offset = m_axis == Axis::vertical ? Offset{0, along} : Offset{along, 0};
    }
}

void RenderItemStrip::performLayout() {
    const BoxConstraints& c = constraints();
    const Size size = c.biggest();
    setSize({std::isfinite(size.width) ? size.width : 0, std::isfinite(size.height) ? size.height : 0});
    const Size box = this->size();
    const Size item = m_axis == Axis::vertical ? Size{box.width, m_extent} : Size{m_extent, box.height};
    const BoxConstraints tight = BoxConstraints::tight(item);
    for (std::size_t i = 0; i < childCount(); ++i) {
        RenderBox& child = childAt(i);
        // An item laid out before with the same tight size, and unchanged since, keeps its layout:
        // scrolling to new items lays out only those.
        if (child.hasSize() && !child.needsLayout() && child.constraints() == tight)
            continue;
        child.layout(tight);
    }
    placeChildren();
}

std::optional<Rect> RenderItemStrip::describeApproximatePaintClip(const RenderBox&) const {
    return Rect::fromSize(size());
}

void RenderItemStrip::paint(PaintContext& context, const Offset& offset) {
    context.pushClip(Rect::fromSize(size(), offset), BorderRadius{}, Clip::hardEdge);
    for (std::size_t i = 0; i < childCount(); ++i) {
        RenderBox& child = childAt(i);
        paintChild(context, child, offset + child.offset());
    }
    context.popClip();
}

bool RenderItemStrip::hitTestChildren(HitTestResult& result, const Offset& position) {
    if (position.dx < 0 || position.dy < 0 || position.dx >= size().width || position.dy >= size().height)
        return false;
    return RenderContainerBox::hitTestChildren(result, position);
}

} // namespace vyn
