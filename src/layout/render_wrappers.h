#pragma once

#include "layout/render_box.h"

#include <functional>
#include <optional>

namespace vyn {

/// Lays its child out within extra limits. The child gets `additional` kept within the incoming
/// constraints (each bound clamped into the incoming range), and the box takes the child's size;
/// without a child it takes the smallest size those limits allow. Intrinsic sizes are the child's (0
/// without one) kept within `additional`. An empty placeholder of fixed size is a childless
/// constrained box with tight limits.
class RenderConstrainedBox final : public RenderProxyBox {
public:
    explicit RenderConstrainedBox(const BoxConstraints& additional,
                                  std::unique_ptr<RenderBox> child = nullptr);
    const BoxConstraints& additionalConstraints() const { return m_additional; }
    void setAdditionalConstraints(const BoxConstraints& additional);

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;

private:
    BoxConstraints m_additional;
};

/// Puts space around its child. Negative insets count as 0. The child is laid out with the incoming
/// constraints shrunk by the insets (never below 0) and placed at (left, top); the box is the child's
/// size plus the insets, kept within the incoming constraints. Without a child it is the insets alone.
/// Intrinsic sizes are the child's for the extent less the insets, plus the insets.
class RenderPadding : public RenderProxyBox {
public:
    explicit RenderPadding(const EdgeInsets& padding, std::unique_ptr<RenderBox> child = nullptr);
    const EdgeInsets& padding() const { return m_padding; }
    void setPadding(const EdgeInsets& padding);

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;

private:
    EdgeInsets m_padding;
};

/// Places its child inside itself by an alignment. The child gets the incoming constraints loosened
/// (minima 0). On each axis the box is as large as the incoming maximum allows, unless a size factor is
/// given for that axis or the maximum is unbounded: then it is the child's size times the factor (1
/// when none). The result is kept within the incoming constraints; the child sits at
/// alignment.alongSize(box − child). Intrinsic sizes are the child's times the factor.
class RenderAlign final : public RenderProxyBox {
public:
    explicit RenderAlign(Alignment alignment, std::optional<double> widthFactor = std::nullopt,
                         std::optional<double> heightFactor = std::nullopt,
                         std::unique_ptr<RenderBox> child = nullptr);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment);

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;

private:
    Size sizeFor(const BoxConstraints& constraints, const std::optional<Size>& child) const;

    Alignment m_alignment;
    std::optional<double> m_widthFactor;
    std::optional<double> m_heightFactor;
};

/// A box that paints a decoration behind its child, inset by its border: the child is laid out and
/// placed exactly as by padding of the border's side widths (0 for a decoration without border). A
/// box with a decoration is hit wherever it lies, also where its child is not.
class RenderDecoratedBox final : public RenderPadding {
public:
    explicit RenderDecoratedBox(const EdgeInsets& borderWidths = {}, bool decorated = true,
                                std::unique_ptr<RenderBox> child = nullptr);
    bool isDecorated() const { return m_decorated; }

protected:
    bool hitTestSelf(const Offset&) override { return m_decorated; }

private:
    bool m_decorated;
};

/// Clips its child to its own bounds with rounded corners. Layout is the child's; painting brackets the
/// child in a clip to (origin, size) with the radii (no clip when the behaviour is none); a position
/// outside the rounded outline hits nothing.
class RenderClip final : public RenderProxyBox {
public:
    explicit RenderClip(const BorderRadius& radius = {}, Clip clip = Clip::antiAlias,
                        std::unique_ptr<RenderBox> child = nullptr);
    const BorderRadius& radius() const { return m_radius; }
    Clip clipBehavior() const { return m_clip; }

    bool hitTest(HitTestResult& result, const Offset& position) override;
    void paint(PaintContext& context, const Offset& offset) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderBox& child) const override;

private:
    bool insideOutline(const Offset& position) const;

    BorderRadius m_radius;
    Clip m_clip;
};

/// Draws its child at an opacity from 0 to 1 (above 1 counts as 1, below 0 or not a number as 0).
/// Layout and hit testing are the child's, also at opacity 0; at 0 the child is not painted at all.
class RenderOpacity final : public RenderProxyBox {
public:
    explicit RenderOpacity(double opacity, std::unique_ptr<RenderBox> child = nullptr);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    void paint(PaintContext& context, const Offset& offset) override;

private:
    double m_opacity;
};

/// A view kept off stage: the child (if any) is still laid out with the incoming constraints, but the
/// box takes the smallest size they allow and is neither painted nor hit; it has no baseline and its
/// intrinsic sizes are 0. With `offstage` false it behaves like its child.
class RenderOffstage final : public RenderProxyBox {
public:
    explicit RenderOffstage(bool offstage = true, std::unique_ptr<RenderBox> child = nullptr);
    bool isOffstage() const { return m_offstage; }
    void setOffstage(bool offstage);

    bool hitTest(HitTestResult& result, const Offset& position) override;
    void paint(PaintContext& context, const Offset& offset) override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    std::optional<double> computeDistanceToActualBaseline() const override;

private:
    bool m_offstage;
};

/// The boundary at which a view builds its content from the constraints it receives. At each layout
/// `build` runs first with the incoming constraints and may replace the child; then the child is laid
/// out with those constraints and the box takes the child's size kept within them (the smallest size
/// without a child). Dry layout, intrinsic sizes and baseline are those of the child as last built. Box
/// renderers look past this boundary to find the node that sizes them (BoxMixin::parentOf).
class RenderLayoutBoundary : public RenderProxyBox {
public:
    bool isLayoutBuilder() const override { return true; }

protected:
    explicit RenderLayoutBoundary(std::unique_ptr<RenderBox> child = nullptr);
    /// Makes the child for `constraints` (or keeps the one there).
    virtual void build(const BoxConstraints& constraints) = 0;
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
};

/// A layout-builder boundary whose builder is a function; without one the child stays as it is.
class RenderLayoutBuilder final : public RenderLayoutBoundary {
public:
    using Builder = std::function<void(RenderLayoutBuilder& self, const BoxConstraints& constraints)>;
    explicit RenderLayoutBuilder(Builder builder = {}, std::unique_ptr<RenderBox> child = nullptr);

protected:
    void build(const BoxConstraints& constraints) override;

private:
    Builder m_builder;
};

} // namespace vyn
