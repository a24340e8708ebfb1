#pragma once

#include "layout/layout_types.h"
#include "layout/render_box.h"

#include <functional>
#include <optional>

namespace vyn {

/// A window onto a child that may be longer than the window along one axis. The child is laid out with
/// the incoming constraints on the cross axis and no limit along the scroll axis; the window takes the
/// child's size kept within the incoming constraints. The child lies `scrollOffset` before the window's
/// leading edge and is painted clipped to the window. Moving the offset lays nothing out: it only moves
/// where the child is painted and hit. A layout keeps the offset within 0 and `maxScrollExtent`.
class RenderScrollViewport final : public RenderProxyBox {
public:
    explicit RenderScrollViewport(Axis axis, double scrollOffset = 0,
                                  std::unique_ptr<RenderBox> child = nullptr);

    Axis axis() const { return m_axis; }
    double scrollOffset() const { return m_offset; }
    /// Moves the child to lie `offset` before the leading edge (no layout).
    void setScrollOffset(double offset);
    /// The window's length along the axis (0 before the first layout).
    double viewportExtent() const;
    /// The child's length along the axis (0 without a child).
    double contentExtent() const;
    /// How far the child can move: its length beyond the window's, at least 0.
    double maxScrollExtent() const;

    /// Called at the end of every layout, with the extents of that layout.
    void setOnLayout(std::function<void(RenderScrollViewport&)> onLayout) {
        m_onLayout = std::move(onLayout);
    }

    void paint(PaintContext& context, const Offset& offset) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderBox& child) const override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;

private:
    BoxConstraints innerConstraints(const BoxConstraints& constraints) const;
    void placeChild();

    Axis m_axis;
    double m_offset = 0;
    std::function<void(RenderScrollViewport&)> m_onLayout;
};

/// Layers laid over a base: the first child (the base) is laid out with the incoming constraints and
/// sizes the box, which also takes the incoming maximum on each bounded axis when `fill` is set. Every
/// further child is a layer whose placement, asked with the box's size, gives the rectangle it lies in:
/// a tight layer takes that rectangle's size, a loose one its own size up to it, at its top-left
/// corner. Later layers paint over earlier ones and are hit first.
class RenderLayers final : public RenderContainerBox {
public:
    using Placement = std::function<Rect(const Size& box)>;

    explicit RenderLayers(bool fill = false)
        : m_fill(fill) {}

    /// Adds the base (the first child added) or a layer.
    RenderBox& addLayer(std::unique_ptr<RenderBox> child, Placement placement = {}, bool loose = false);

    /// A band `thickness` thick at the leading (top, left) or trailing (bottom, right) end of `axis`,
    /// across the whole box.
    static Placement edge(Axis axis, bool trailing, double thickness);

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    void setupParentData(RenderBox& child) override;

private:
    struct LayerData : ParentData {
        Placement placement;
        bool loose = false;
    };
    Size sizeFor(const BoxConstraints& constraints, const Size& base) const;
    RenderBox* base() const { return childCount() ? &childAt(0) : nullptr; }

    bool m_fill;
};

} // namespace vyn
