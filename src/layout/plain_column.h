#pragma once

#include "layout/layout_types.h"
#include "layout/render_box.h"

namespace vyn {

/// A line of children that knows no models, for views that put a few children one after the other
/// without a box of their own: each child gets the incoming maximum across the axis (minimum 0) and an
/// unbounded length along it; children go from the start, centred across or at its start. The line is as
/// long as the incoming maximum along the axis allows when it fills it (the sum of its children when that
/// is unbounded, or when it does not fill), and as thick as its thickest child, both kept within the
/// incoming constraints. Children that reach past the end are not clipped. Intrinsic sizes along the axis
/// are the sum of the children's, across it the largest; the baseline is the first child's that has one.
class RenderPlainLine : public RenderContainerBox {
public:
    RenderPlainLine(Axis axis, bool fillMain, bool centerCross)
        : m_axis(axis)
        , m_fillMain(fillMain)
        , m_centerCross(centerCross) {}

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    std::optional<double> computeDistanceToActualBaseline() const override;

private:
    template <class Measure> Size sizeFor(const BoxConstraints& c, Measure measure) const;
    /// Along the axis the children's measures add up; across it the largest counts.
    template <class Measure> double intrinsic(Axis along, Measure measure) const;

    Axis m_axis;
    bool m_fillMain;
    bool m_centerCross;
};

/// A column: children from the top, each centred across; it fills the incoming height unless told not to.
class RenderPlainColumn final : public RenderPlainLine {
public:
    explicit RenderPlainColumn(bool fillHeight = true)
        : RenderPlainLine(Axis::vertical, fillHeight, true) {}
};

/// A row: children from the left, aligned to the top, the row as wide as they are together.
class RenderPlainRow final : public RenderPlainLine {
public:
    RenderPlainRow()
        : RenderPlainLine(Axis::horizontal, false, false) {}
};

/// Children over one another at the top-left, the first lowest, each laid out with the incoming
/// constraints loosened; the stack is as large as its largest child, kept within the constraints.
class RenderPlainStack final : public RenderContainerBox {
protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;

private:
    template <class Measure> Size sizeFor(const BoxConstraints& c, Measure measure) const;
    template <class Measure> double largest(Measure measure) const;
};

} // namespace vyn
