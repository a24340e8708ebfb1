#pragma once

#include "layout/render_box.h"

#include <functional>
#include <optional>

namespace vyn {

/// A node without children that reports a size of its own: the view of a native widget, or a fixed-size
/// leaf in tests. Its width is the preferred width kept within the constraints; its height is the
/// height for that width (the preferred height when no height-for-width is given), kept within the
/// constraints. Intrinsic widths are the preferred width; intrinsic heights the height for the given
/// width. It is hit anywhere inside its bounds.
class RenderLeaf : public RenderBox {
public:
    using HeightForWidth = std::function<double(double width)>;

    explicit RenderLeaf(Size preferred = {}, std::optional<double> baseline = std::nullopt);

    Size preferredSize() const { return m_preferred; }
    void setPreferredSize(const Size& size);
    void setHeightForWidth(HeightForWidth heightForWidth);
    void setBaseline(std::optional<double> baseline) { m_baseline = baseline; }
    /// How many times the node was laid out.
    int layoutCount() const { return m_layoutCount; }

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double) override { return m_preferred.width; }
    double computeMaxIntrinsicWidth(double) override { return m_preferred.width; }
    double computeMinIntrinsicHeight(double width) override { return heightFor(width); }
    double computeMaxIntrinsicHeight(double width) override { return heightFor(width); }
    std::optional<double> computeDistanceToActualBaseline() const override { return m_baseline; }
    bool hitTestSelf(const Offset&) override { return true; }

private:
    double heightFor(double width) const;
    Size sizeFor(const BoxConstraints& constraints) const;

    Size m_preferred;
    std::optional<double> m_baseline;
    HeightForWidth m_heightForWidth;
    int m_layoutCount = 0;
};

} // namespace vyn
