#pragma once

#include "layout/render_box.h"

namespace vyn {

/// A column that knows no models, for views that stack a few children without a box of their own:
/// each child gets the incoming maximum width (minimum 0) and an unbounded height; children go from the
/// top, each centred across. The column is as high as the incoming maximum height allows (the sum of
/// its children when that is unbounded) and as wide as its widest child, both kept within the incoming
/// constraints. Children that reach past the bottom are not clipped. Intrinsic widths are the widest
/// child's; intrinsic heights the sum of the children's; the baseline is the first child's that has one.
/// A column that does not fill the height takes only the sum of its children's, within the constraints.
class RenderPlainColumn final : public RenderContainerBox {
public:
    explicit RenderPlainColumn(bool fillHeight = true)
        : m_fillHeight(fillHeight) {}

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

    bool m_fillHeight;
};

/// A row that knows no models: children from the left, each with an unbounded width and the incoming
/// maximum height (minimum 0), aligned to the top; the row is as wide as its children together and as
/// high as its highest child, both kept within the incoming constraints.
class RenderPlainRow final : public RenderContainerBox {
protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;

private:
    template <class Measure> Size sizeFor(const BoxConstraints& c, Measure measure) const;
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
