#pragma once

#include "layout/render_box.h"

namespace vyn {

/// A column that knows no models, for views that stack a few children without a box of their own:
/// each child gets the incoming maximum width (minimum 0) and an unbounded height; children go from the
/// top, each centred across. The column is as high as the incoming maximum height allows (the sum of
/// its children when that is unbounded) and as wide as its widest child, both kept within the incoming
/// constraints. Children that reach past the bottom are not clipped. Intrinsic widths are the widest
/// child's; intrinsic heights the sum of the children's; the baseline is the first child's that has one.
class RenderPlainColumn final : public RenderContainerBox {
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
};

} // namespace vyn
