#pragma once

#include "layout/box_data.h"

#include <functional>
#include <vector>

namespace vyn {

/// Lays the children of a wrapping row or column out in runs: children go one after the other along
/// the main axis and a new run starts when the next child would pass the main-axis limit; runs stack
/// across it. The real layout sizes each child from its model, starting from the wrap's own constraints;
/// dry layout and intrinsic sizes measure children with plain loose constraints. No spacing.
class WrapRenderer final : public BoxRenderer {
public:
    /// One run of the last layout.
    struct RunMetrics {
        double mainAxisExtent = 0;
        double crossAxisExtent = 0;
        int childCount = 0;
    };

    explicit WrapRenderer(Axis direction = Axis::horizontal, WrapAlignment alignment = WrapAlignment::start,
                          WrapCrossAlignment crossAxisAlignment = WrapCrossAlignment::start,
                          WrapAlignment runAlignment = WrapAlignment::start,
                          TextDirection textDirection = TextDirection::none);

    Axis direction() const { return m_direction; }
    void setDirection(Axis direction);
    WrapAlignment alignment() const { return m_alignment; }
    void setAlignment(WrapAlignment alignment);
    WrapAlignment runAlignment() const { return m_runAlignment; }
    void setRunAlignment(WrapAlignment alignment);
    WrapCrossAlignment crossAxisAlignment() const { return m_crossAxisAlignment; }
    void setCrossAxisAlignment(WrapCrossAlignment alignment);
    TextDirection textDirection() const { return m_textDirection; }
    void setTextDirection(TextDirection direction);
    Clip clipBehavior() const { return m_clipBehavior; }
    void setClipBehavior(Clip clip) { m_clipBehavior = clip; }

    /// Whether the content exceeded the wrap at the last layout.
    bool hasVisualOverflow() const { return m_hasVisualOverflow; }
    const std::vector<RunMetrics>& runs() const { return m_runs; }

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
    bool isHorizontal() const { return m_direction == Axis::horizontal; }
    double mainOf(const Size& s) const { return isHorizontal() ? s.width : s.height; }
    double crossOf(const Size& s) const { return isHorizontal() ? s.height : s.width; }
    /// Builds runs from the children's sizes under `limit`; answers the runs and each child's run.
    std::vector<RunMetrics> buildRuns(const std::vector<Size>& sizes, double limit,
                                      std::vector<int>* runOf) const;
    /// The size of `runs` kept within `c`.
    Size sizeOfRuns(const std::vector<RunMetrics>& runs, const BoxConstraints& c) const;
    /// The dry size: runs of the children's dry sizes under plain loose constraints.
    Size runMeasurement(const BoxConstraints& c);

    Axis m_direction;
    WrapAlignment m_alignment;
    WrapCrossAlignment m_crossAxisAlignment;
    WrapAlignment m_runAlignment;
    TextDirection m_textDirection;
    Clip m_clipBehavior = Clip::antiAlias;
    bool m_hasVisualOverflow = false;
    std::vector<RunMetrics> m_runs;
};

} // namespace vyn
