#pragma once

#include "layout/item_extents.h"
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

/// A strip of items along one axis, seen through a window: the strip takes the largest size its
/// constraints allow (the window), and each child, the item at its parent data's index, is laid out to
/// the window across the axis and, along it, tight to the item extent (placed at `index * extent -
/// offset`) or, with measured extents, at the length it takes (placed where the lengths before it end);
/// an item unchanged since it was laid out with those constraints keeps its layout.
/// Moving the offset lays nothing out: it only moves where the children lie. Children outside the window
/// are painted and hit only where they reach into it.
class RenderItemStrip final : public RenderContainerBox {
public:
    /// Told when an item measured a new length: the offset that keeps the first item in the window where
    /// it was (`wanted`); answers the offset to take.
    using OnRemeasured = std::function<double(double wanted)>;

    /// `reversed`: the first item sits at the far end of the axis and the items follow towards the near
    /// end; the offset then moves them towards the far end.
    RenderItemStrip(Axis axis, double itemExtent, double offset, bool reversed = false);
    /// Items of their own length, recorded in `extents` (not owned) as they are laid out.
    RenderItemStrip(Axis axis, ItemExtents& extents, double offset, bool reversed, OnRemeasured onRemeasured);

    Axis axis() const { return m_axis; }
    double itemExtent() const { return m_extent; }
    double scrollOffset() const { return m_offset; }
    /// Moves the items to lie `offset` before the leading edge (no layout).
    void setScrollOffset(double offset);
    /// The constraints each item is laid out with in a window of `window`.
    static BoxConstraints itemConstraints(Axis axis, const Size& window, std::optional<double> extent);
    /// Lays out an item of its own length under `limits` (loose along the axis) and answers its length,
    /// in whole pixels: an item that measures a fraction more is laid out again that much longer, so
    /// that what it paints ends where the next item begins.
    static double layOutMeasured(RenderBox& child, Axis axis, const BoxConstraints& limits);
    /// Whether `child` was laid out for `limits` and is unchanged since (along the axis of an item of its
    /// own length it may have been laid out again to whole pixels).
    static bool laidOutFor(const RenderBox& child, Axis axis, const BoxConstraints& limits, bool measured);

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
        // Where the item begins along the axis, and its length, as of the last placing.
        double leading = 0;
        double length = 0;
        bool placed = false;
    };
    void placeChildren();
    std::optional<double> anchoredOffset(const std::function<void()>& measure);

    Axis m_axis;
    double m_extent;
    double m_offset;
    bool m_reversed;
    ItemExtents* m_extents = nullptr;
    OnRemeasured m_onRemeasured;
};

} // namespace vyn
