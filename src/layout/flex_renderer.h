#pragma once

#include "layout/box_data.h"

#include <functional>

namespace vyn {

/// Lays the children of a row (horizontal) or column (vertical) box out along one axis. Each child is
/// sized from its own model; children without a flex factor are laid out first, each against the whole
/// main-axis extent, then the flexible children share what remains in proportion to their factors,
/// never stretched to their share. The renderer's own size on each axis follows its model (FlexType);
/// children that do not fit are clipped. The model is not owned and must outlive the renderer.
class FlexRenderer final : public BoxRenderer {
public:
    /// The result of the size computation.
    struct LayoutSizes {
        double mainSize = 0;
        double crossSize = 0;
        double allocatedSize = 0;
    };

    explicit FlexRenderer(const ILayoutModel& model, Axis direction = Axis::vertical,
                          MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start,
                          CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::start,
                          TextDirection textDirection = TextDirection::none);

    const ILayoutModel& model() const { return m_model; }
    Axis direction() const { return m_direction; }
    void setDirection(Axis direction);
    MainAxisAlignment mainAxisAlignment() const { return m_mainAxisAlignment; }
    void setMainAxisAlignment(MainAxisAlignment alignment);
    CrossAxisAlignment crossAxisAlignment() const { return m_crossAxisAlignment; }
    void setCrossAxisAlignment(CrossAxisAlignment alignment);
    TextDirection textDirection() const { return m_textDirection; }
    void setTextDirection(TextDirection direction);
    Clip clipBehavior() const { return m_clipBehavior; }
    void setClipBehavior(Clip clip) { m_clipBehavior = clip; }

    /// Main-axis overflow of the last layout; 0 before the first.
    double overflow() const { return m_overflow; }
    /// How the renderer sizes itself on each axis under its current constraints.
    FlexType horizontalFlex() const { return flexType(Axis::horizontal, constraints()); }
    FlexType verticalFlex() const { return flexType(Axis::vertical, constraints()); }

    /// How a renderer of `model` sizes itself on `axis` under constraints bounded as `current` is.
    static FlexType flexTypeOf(const ILayoutModel& model, Axis axis, const BoxConstraints& current);
    /// What a renderer of `model` takes on each axis by its own sizing under `c`, before its children
    /// count (`current` decides its flex types): the bounded maximum where it expands, its fixed size
    /// where it has one (the maximum when a box renderer above applied it already), 0 where it shrinks.
    /// A fixed width is taken of the width bounded at `widthFrom` or above, a fixed height of the height
    /// bounded at `heightFrom` or above.
    static Size ownSize(const ILayoutModel& model, const BoxConstraints& c, const BoxConstraints& current,
                        const RenderBox* widthFrom, const RenderBox* heightFrom, bool insideBoxRenderer);

    /// The text direction a box view hands the renderer: none for a column whose cross-axis alignment
    /// is centred (no side needs choosing), otherwise the ambient one.
    static TextDirection getEffectiveTextDirection(Axis direction, CrossAxisAlignment crossAxisAlignment,
                                                   TextDirection ambient);

    void paint(PaintContext& context, const Offset& offset) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderBox& child) const override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    std::optional<double> computeDistanceToActualBaseline() const override;

private:
    using Measure = std::function<Size(RenderBox&, const BoxConstraints&)>;
    using ChildMeasure = std::function<double(RenderBox&, double)>;

    bool isRow() const { return m_direction == Axis::horizontal; }
    double mainOf(const Size& s) const { return isRow() ? s.width : s.height; }
    double crossOf(const Size& s) const { return isRow() ? s.height : s.width; }
    FlexType flexType(Axis axis, const BoxConstraints& current) const;
    void setChildFlex(BoxData& data, const ILayoutModel& model, const BoxConstraints& current) const;
    BoxConstraints childLayoutConstraints(const RenderBox& child, const ILayoutModel& model, double extent,
                                          const BoxConstraints& current) const;
    Size calculateFixedChildSizes(const Measure& measure, const BoxConstraints& current);
    Size calculateFlexChildSizes(const Measure& measure, double free, const BoxConstraints& current);
    LayoutSizes computeSizes(const BoxConstraints& c, const Measure& measure, const BoxConstraints& current);
    double getIntrinsicSize(Axis axis, double extent, const ChildMeasure& measure) const;

    const ILayoutModel& m_model;
    Axis m_direction;
    MainAxisAlignment m_mainAxisAlignment;
    CrossAxisAlignment m_crossAxisAlignment;
    TextDirection m_textDirection;
    Clip m_clipBehavior = Clip::antiAlias;
    double m_overflow = 0;
};

/// What a row or column box that lays out no children holds in place of its renderer and the alignment
/// that would grow it: it takes the size that renderer, placed in the alignment (when the box has one),
/// would take, and paints, hits and measures nothing (intrinsic sizes 0, no baseline). The alignment
/// keeps each axis it does not grow at the renderer's size. The model is not owned and must outlive
/// the node.
class RenderEmptyFlex final : public RenderBox {
public:
    /// Where the renderer's parent would stand, whose bounded width a fixed width is taken of: at this
    /// node, or at this node's parent.
    enum class WidthFrom : unsigned char { self, parent };
    /// Without `aligned` the node sizes as the renderer alone; with it, each axis for which `grows*`
    /// holds takes the bounded maximum.
    RenderEmptyFlex(const ILayoutModel& model, bool aligned, bool growsHorizontally, bool growsVertically,
                    WidthFrom widthFrom = WidthFrom::self);

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;

private:
    Size sizeFor(const BoxConstraints& c, const BoxConstraints& current) const;

    const ILayoutModel& m_model;
    bool m_aligned;
    bool m_growsHorizontally;
    bool m_growsVertically;
    WidthFrom m_widthFrom;
};

} // namespace vyn
