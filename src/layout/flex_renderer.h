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

} // namespace vyn
