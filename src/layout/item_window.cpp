/*
 * Works out which items of a list fall in a window, and lays out, places, paints and hit-tests the
 * items given to a strip. Layout sizes the strip, lays out its children, records measured lengths
 * in the shared ItemExtents and, when one changed, settles a new offset before placing the
 * children. Scrolling repeats only the placing, from positions cached in each child's ItemData. A
 * non-null m_extents selects measured lengths throughout; otherwise each item has the same fixed
 * extent.
 */
#include "layout/item_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyn {

ItemRange itemWindow(int count, double extent, double offset, double viewport, double cacheExtent) {
    // The negated comparisons also turn away NaN, which a plain "<= 0" would let through.
    if (count <= 0 || !(extent > 0) || !(viewport > 0) || !std::isfinite(offset))
        return {};
    const double cache = std::max(0.0, std::isfinite(cacheExtent) ? cacheExtent : 0.0);
    const double from = std::max(0.0, offset - cache);
    const double to = offset + viewport + cache;
    if (to <= 0)
        return {};
    // With an extent of 50, an offset of 120, a viewport of 100 and no cache, the window runs from
    // 120 to 220 and yields [2, 5). Clamping comes before the conversion because a double outside
    // the range of int has no defined result there.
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

// The strip keeps a pointer to the extents, so they must outlive it. The fixed extent stays 0 and
// is not used for placing.
RenderItemStrip::RenderItemStrip(Axis axis, ItemExtents& extents, double offset, bool reversed,
                                 OnRemeasured onRemeasured)
    : m_axis(axis)
    , m_extent(0)
    , m_offset(offset)
    , m_reversed(reversed)
    , m_extents(&extents)
    , m_onRemeasured(std::move(onRemeasured)) {}

BoxConstraints RenderItemStrip::itemConstraints(Axis axis, const Size& window, std::optional<double> extent) {
    const double inf = std::numeric_limits<double>::infinity();
    const double along = extent ? std::max(0.0, *extent) : inf;
    const double alongMin = extent ? along : 0;
    return axis == Axis::vertical ? BoxConstraints{window.width, window.width, alongMin, along}
                                  : BoxConstraints{alongMin, along, window.height, window.height};
}

double RenderItemStrip::layOutMeasured(RenderBox& child, Axis axis, const BoxConstraints& limits) {
    child.layout(limits);
    const double along = axis == Axis::vertical ? child.size().height : child.size().width;
    // A length of 20.3 becomes 21 and causes a second, tight layout. The 1e-6 keeps rounding noise
    // from adding a pixel: 20.0000005 stays as it is.
    const double whole = std::ceil(along - 1e-6);
    if (whole > along) {
        BoxConstraints tight = limits;
        if (axis == Axis::vertical)
            tight.minHeight = tight.maxHeight = whole;
        else
            tight.minWidth = tight.maxWidth = whole;
        child.layout(tight);
    }
    return axis == Axis::vertical ? child.size().height : child.size().width;
}

bool RenderItemStrip::laidOutFor(const RenderBox& child, Axis axis, const BoxConstraints& limits,
                                 bool measured) {
    if (!child.hasSize() || child.needsLayout())
        return false;
    const BoxConstraints& c = child.constraints();
    if (!measured)
        return c == limits;
    // Only the cross axis is compared, because layOutMeasured may have left tight constraints
    // along the main one; comparing those too would lay such an item out again each time.
    return axis == Axis::vertical ? c.minWidth == limits.minWidth && c.maxWidth == limits.maxWidth
                                  : c.minHeight == limits.minHeight && c.maxHeight == limits.maxHeight;
}

RenderBox& RenderItemStrip::addItem(int index, std::unique_ptr<RenderBox> child) {
    RenderBox& added = addChild(std::move(child));
    // The cast relies on setupParentData having given the child an ItemData by the time addChild
    // returns.
    static_cast<ItemData*>(added.parentData())->index = index;
    return added;
}

int RenderItemStrip::indexOf(const RenderBox& child) {
    const auto* data = dynamic_cast<const ItemData*>(child.parentData());
    return data ? data->index : -1;
}

void RenderItemStrip::setupParentData(RenderBox& child) {
    // Data of the right type is kept, and with it the item's index and cached position.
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
    // Before the first layout the strip counts as 0 long; performLayout places the children again
    // once the size is known.
    const double strip = hasSize() ? (m_axis == Axis::vertical ? size().height : size().width) : 0;
    for (std::size_t i = 0; i < childCount(); ++i) {
        RenderBox& child = childAt(i);
        auto* data = static_cast<ItemData*>(child.parentData());
        // The position is looked up once and kept until a changed length clears the flag, so
        // scrolling does not walk the sums again.
        if (!data->placed) {
            data->leading = m_extents ? m_extents->offsetOf(data->index) : data->index * m_extent;
            data->length = m_extents ? m_extents->extentOf(data->index) : m_extent;
            data->placed = true;
        }
        // Reversed, in a strip of 300, an item of 50 with leading 0 lies at 250 for offset 0 and
        // at 270 for offset 20.
        const double along =
            m_reversed ? strip - data->leading - data->length + m_offset : data->leading - m_offset;
        setChildOffset(child, m_axis == Axis::vertical ? Offset{0, along} : Offset{along, 0});
    }
}

std::optional<double> RenderItemStrip::anchoredOffset(const std::function<void()>& measure) {
    // The first item in the window keeps its place in it while the lengths before it change.
    const ItemData* anchor = nullptr;
    for (std::size_t i = 0; i < childCount(); ++i) {
        const auto* data = static_cast<const ItemData*>(childAt(i).parentData());
        if (data->placed && data->leading + data->length > m_offset &&
            (!anchor || data->index < anchor->index))
            anchor = data;
    }
    const int index = anchor ? anchor->index : -1;
    // How far the window's edge had cut into the anchor, by its last placing. If the anchor began
    // at 150 with the offset at 170, this is 20; should it begin at 180 after measuring, the
    // answer is 200. The clamp below keeps the edge within an anchor that shrank.
    const double into = anchor ? m_offset - anchor->leading : 0;
    measure();
    if (index < 0)
        return std::nullopt;
    return m_extents->offsetOf(index) + std::clamp(into, 0.0, m_extents->extentOf(index));
}

void RenderItemStrip::performLayout() {
    const BoxConstraints& c = constraints();
    const Size size = c.biggest();
    // An unbounded axis has no largest size, so the strip takes 0 there.
    setSize({std::isfinite(size.width) ? size.width : 0, std::isfinite(size.height) ? size.height : 0});
    const Size box = this->size();
    const BoxConstraints itemLimits =
        itemConstraints(m_axis, box, m_extents ? std::nullopt : std::optional<double>(m_extent));
    bool changed = false;
    const auto layOut = [&] {
        for (std::size_t i = 0; i < childCount(); ++i) {
            RenderBox& child = childAt(i);
            // An item laid out before with the same constraints, and unchanged since, keeps its layout:
            // scrolling to new items lays out only those.
            const bool measured = m_extents != nullptr;
            if (laidOutFor(child, m_axis, itemLimits, measured)) {
                if (!measured)
                    continue;
            } else if (!measured) {
                child.layout(itemLimits);
                continue;
            } else {
                layOutMeasured(child, m_axis, itemLimits);
            }
            auto* data = static_cast<ItemData*>(child.parentData());
            const double length = m_axis == Axis::vertical ? child.size().height : child.size().width;
            // An item that kept its layout is recorded too, so extents cleared in the meantime get
            // its length back. The call to set stands before the "||" because short-circuiting
            // would otherwise skip recording after the first change.
            changed = m_extents->set(data->index, length) || changed;
        }
    };
    std::optional<double> anchored;
    if (m_extents)
        anchored = anchoredOffset(layOut);
    else
        layOut();
    if (changed) {
        // One new length moves the items after it and can shift the mean behind the estimates, so
        // each cached position is dropped.
        for (std::size_t i = 0; i < childCount(); ++i)
            static_cast<ItemData*>(childAt(i).parentData())->placed = false;
        const double wanted = anchored.value_or(m_offset);
        // The callback has the last word and may answer another offset than the wanted one. It
        // runs during layout, after the children are laid out and before they are placed.
        m_offset = m_onRemeasured ? m_onRemeasured(wanted) : wanted;
    }
    placeChildren();
}

std::optional<Rect> RenderItemStrip::describeApproximatePaintClip(const RenderBox&) const {
    return Rect::fromSize(size());
}

void RenderItemStrip::paint(PaintContext& context, const Offset& offset) {
    // Children kept ready beyond the window are painted as well, so the clip is what hides them;
    // each push needs its pop.
    context.pushClip(Rect::fromSize(size(), offset), BorderRadius{}, Clip::hardEdge);
    for (std::size_t i = 0; i < childCount(); ++i) {
        RenderBox& child = childAt(i);
        paintChild(context, child, offset + child.offset());
    }
    context.popClip();
}

bool RenderItemStrip::hitTestChildren(HitTestResult& result, const Offset& position) {
    // Without this check a child reaching past the window could be hit where it is clipped away.
    if (position.dx < 0 || position.dy < 0 || position.dx >= size().width || position.dy >= size().height)
        return false;
    return RenderContainerBox::hitTestChildren(result, position);
}

} // namespace vyn
