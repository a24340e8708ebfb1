#pragma once

#include "layout/box_data.h"

#include <functional>

namespace vyn {

/// Lays the children of a stack box over one another. A child without offsets is sized from its model
/// and placed by the alignment; a child with any of top, right, bottom or left is sized and placed by
/// those distances alone. The stack's size follows its model's width and height, its expansion, or its
/// largest unpositioned child, and is not kept within the incoming constraints. Later children paint
/// over earlier ones; a positioned child reaching outside the stack makes it clip all its children. The
/// model is not owned and must outlive the renderer.
class StackRenderer final : public BoxRenderer {
public:
    explicit StackRenderer(const ILayoutModel& model, Alignment alignment = Alignment::topLeft(),
                           TextDirection textDirection = TextDirection::none);

    const ILayoutModel& model() const { return m_model; }
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment);
    TextDirection textDirection() const { return m_textDirection; }
    void setTextDirection(TextDirection direction);
    Clip clipBehavior() const { return m_clipBehavior; }
    void setClipBehavior(Clip clip) { m_clipBehavior = clip; }
    /// Whether a positioned child reached outside the stack at the last layout.
    bool hasVisualOverflow() const { return m_hasVisualOverflow; }

    void paint(PaintContext& context, const Offset& offset) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderBox& child) const override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;

private:
    using Measure = std::function<Size(RenderBox&, const BoxConstraints&)>;

    Size computeSize(const BoxConstraints& c, const Measure& measure);
    /// Lays out and places one positioned child; answers whether it reaches outside `size`.
    static bool layoutPositionedChild(RenderBox& child, BoxData& data, const Size& size,
                                      const Alignment& alignment);
    double getIntrinsicDimension(const std::function<double(RenderBox&)>& measure) const;

    const ILayoutModel& m_model;
    Alignment m_alignment;
    std::optional<Alignment> m_resolvedAlignment;
    TextDirection m_textDirection;
    Clip m_clipBehavior = Clip::antiAlias;
    bool m_hasVisualOverflow = false;
};

} // namespace vyn
