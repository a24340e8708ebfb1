#pragma once

#include "layout/layout_types.h"
#include "layout/render_box.h"

#include <functional>
#include <optional>

namespace vyn {

/// The items of a list of fixed-extent items that are in or near a window onto it: [first, last).
struct ItemRange {
    int first = 0;
    int last = 0;

    int count() const { return last > first ? last - first : 0; }
    bool contains(int index) const { return index >= first && index < last; }
    bool operator==(const ItemRange&) const = default;
};

/// The items of a list of `count` items, each `extent` long, that lie at least partly within the window
/// from `offset` to `offset + viewport`, widened by `cacheExtent` on both sides. A list without items,
/// an extent of 0 or less, or a window of no length holds none.
ItemRange itemWindow(int count, double extent, double offset, double viewport, double cacheExtent);

/// A strip of fixed-extent items along one axis, seen through a window: the strip takes the largest size
/// its constraints allow (the window), and each child, the item at its parent data's index, is laid out
/// tight to the item extent along the axis and to the window across it, at `index * extent - offset`;
/// an item unchanged since it was laid out with that size keeps its layout.
/// Moving the offset lays nothing out: it only moves where the children lie. Children outside the window
/// are painted and hit only where they reach into it.
class RenderItemStrip final : public RenderContainerBox {
public:
    /// `reversed`: the first item sits at the far end of the axis and the items follow towards the near
    /// end; the offset then moves them towards the far end.
    RenderItemStrip(Axis axis, double itemExtent, double offset, bool reversed = false);

    Axis axis() const { return m_axis; }
    double itemExtent() const { return m_extent; }
    double scrollOffset() const { return m_offset; }
    /// Moves the items to lie `offset` before the leading edge (no layout).
    void setScrollOffset(double offset);

    /// Adds the node of the item at `index`.
    RenderBox& addItem(int index, std::unique_ptr<RenderBox> child);
    /// The index of the item a child shows.
    static int indexOf(const RenderBox& child);

    void paint(PaintContext& context, const Offset& offset) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderBox& child) const override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override { return constraints.biggest(); }
    void setupParentData(RenderBox& child) override;
    bool hitTestChildren(HitTestResult& result, const Offset& position) override;

private:
    struct ItemData : ParentData {
        int index = 0;
    };
    void placeChildren();

    Axis m_axis;
    double m_extent;
    double m_offset;
    bool m_reversed;
};

} // namespace vyn
