/*
 * Breaks children into runs, sizes the box around them and positions each child. Real layout first
 * lays out the children and collects their sizes, then builds the runs, fixes the box size, and at
 * last turns the leftover space into offsets; each step needs the result of the one before. Dry
 * layout and the intrinsic sizes that depend on wrapping use the same run building and sizing, but
 * with dry child sizes and without placing anything. Code is written in terms of a main and a
 * cross axis, which the direction maps to width and height.
 */
#include "layout/wrap_renderer.h"

#include "layout/box_mixin.h"

#include <algorithm>

namespace vyn {

WrapRenderer::WrapRenderer(Axis direction, WrapAlignment alignment, WrapCrossAlignment crossAxisAlignment,
                           WrapAlignment runAlignment, TextDirection textDirection)
    : m_direction(direction)
    , m_alignment(alignment)
    , m_crossAxisAlignment(crossAxisAlignment)
    , m_runAlignment(runAlignment)
    , m_textDirection(textDirection) {}

namespace {
// Writes the field and asks for a new layout just when the value differs, so setting the same
// value again costs no layout.
template <class T> void assignAndRelayout(RenderBox& node, T& field, const T& value) {
    if (field != value) {
        field = value;
        node.markNeedsLayout();
    }
}
} // namespace

void WrapRenderer::setDirection(Axis direction) {
    assignAndRelayout(*this, m_direction, direction);
}

void WrapRenderer::setAlignment(WrapAlignment alignment) {
    assignAndRelayout(*this, m_alignment, alignment);
}

void WrapRenderer::setRunAlignment(WrapAlignment alignment) {
    assignAndRelayout(*this, m_runAlignment, alignment);
}

void WrapRenderer::setCrossAxisAlignment(WrapCrossAlignment alignment) {
    assignAndRelayout(*this, m_crossAxisAlignment, alignment);
}

void WrapRenderer::setTextDirection(TextDirection direction) {
    assignAndRelayout(*this, m_textDirection, direction);
}

// Fills runs greedily in child order and never reorders children to fit better. With a limit of
// 100, widths 40, 50 and 30 give a run of 90 and a run of 30, and runOf receives 0, 0, 1. An empty
// list gives no runs, and an infinite limit gives a single one.
std::vector<WrapRenderer::RunMetrics> WrapRenderer::buildRuns(const std::vector<Size>& sizes, double limit,
                                                              std::vector<int>* runOf) const {
    std::vector<RunMetrics> runs;
    RunMetrics current;
    for (const Size& s : sizes) {
        const double main = mainOf(s);
        // The count check lets a child wider than the limit open a run of its own; without it an
        // empty run would be stored first. A child that fills the limit exactly still fits.
        if (current.childCount > 0 && current.mainAxisExtent + main > limit) {
            runs.push_back(current);
            current = {};
        }
        current.mainAxisExtent += main;
        current.crossAxisExtent = std::max(current.crossAxisExtent, crossOf(s));
        ++current.childCount;
        if (runOf) {
            // The current run is not stored yet, so the number of stored runs is its index.
            runOf->push_back(static_cast<int>(runs.size()));
        }
    }
    // The last run has no following child to close it, so it is stored here.
    if (current.childCount > 0) {
        runs.push_back(current);
    }
    return runs;
}

// Runs share the main axis, so the longest one counts, while their cross extents add up. Runs of
// 90 by 20 and 30 by 25 in a row need 90 by 45 before the constraints apply.
Size WrapRenderer::sizeOfRuns(const std::vector<RunMetrics>& runs, const BoxConstraints& c) const {
    double mainExtent = 0;
    double crossExtent = 0;
    for (const RunMetrics& run : runs) {
        mainExtent = std::max(mainExtent, run.mainAxisExtent);
        crossExtent += run.crossAxisExtent;
    }
    return c.constrain(isHorizontal() ? Size{mainExtent, crossExtent} : Size{crossExtent, mainExtent});
}

void WrapRenderer::performLayout() {
    const BoxConstraints& c = constraints();
    m_hasVisualOverflow = false;
    // Results of the previous layout are cleared before the early return, so a wrap without
    // children reports no runs and no overflow.
    m_runs.clear();
    if (childCount() == 0) {
        setSize(c.smallest());
        return;
    }
    const bool rtl = m_textDirection == TextDirection::rtl;
    const double limit = isHorizontal() ? c.maxWidth : c.maxHeight;
    // Right-to-left text mirrors the horizontal axis alone: in a row that is the order within a
    // run, in a column the order of the runs.
    const bool mainFlipped = isHorizontal() && rtl;
    const bool runsFlipped = !isHorizontal() && rtl;

    std::vector<Size> sizes;
    visitChildren([&](RenderBox& child) {
        const BoxData& data = boxData(child);
        const BoxConstraints cc = data.model ? BoxMixin::getChildLayoutConstraints(c, child, *data.model) : c;
        child.layout(LocalBoxConstraints::from(cc));
        sizes.push_back(child.size());
    });
    std::vector<int> runOf;
    m_runs = buildRuns(sizes, limit, &runOf);

    // The extents are added up again here because sizeOfRuns answers the constrained size, which
    // would hide an overflow. Content 45 high in a box held to 30 is detected by comparing these
    // two numbers.
    double mainExtent = 0;
    double crossExtent = 0;
    for (const RunMetrics& run : m_runs) {
        mainExtent = std::max(mainExtent, run.mainAxisExtent);
        crossExtent += run.crossAxisExtent;
    }
    const Size size = sizeOfRuns(m_runs, c);
    setSize(size);
    const double containerMain = mainOf(size);
    const double containerCross = crossOf(size);
    m_hasVisualOverflow = containerMain < mainExtent || containerCross < crossExtent;

    // Overflowing content leaves negative space, which is raised to 0 before it is distributed.
    const auto runSpacing = distributeSpace(m_runAlignment, std::max(0.0, containerCross - crossExtent),
                                            static_cast<int>(m_runs.size()));
    // Offsets are measured from the left or top edge. Flipped runs therefore start at the far edge
    // and move back by each run's extent before its children are placed.
    double crossPosition = runsFlipped ? containerCross - runSpacing.leading : runSpacing.leading;
    // Counts on across the runs, since runOf and the runs follow the order in which the children
    // were visited.
    std::size_t childIndex = 0;
    for (const RunMetrics& run : m_runs) {
        const auto spacing =
            distributeSpace(m_alignment, std::max(0.0, containerMain - run.mainAxisExtent), run.childCount);
        double mainPosition = mainFlipped ? containerMain - spacing.leading : spacing.leading;
        if (runsFlipped) {
            crossPosition -= run.crossAxisExtent;
        }
        for (int i = 0; i < run.childCount; ++i, ++childIndex) {
            RenderBox& child = childAt(childIndex);
            BoxData& data = boxData(child);
            data.runIndex = runOf[childIndex];
            const double childMain = mainOf(child.size());
            const double childCross = crossOf(child.size());
            double crossInRun = 0;
            // Start and end swap when the runs are flipped, so start then means the right edge. In
            // a run 50 across, a child of 30 sits at 10 when centred, and at 20 for a flipped
            // start.
            switch (m_crossAxisAlignment) {
            case WrapCrossAlignment::center:
                crossInRun = (run.crossAxisExtent - childCross) / 2;
                break;
            case WrapCrossAlignment::start:
                crossInRun = runsFlipped ? run.crossAxisExtent - childCross : 0;
                break;
            case WrapCrossAlignment::end:
                crossInRun = runsFlipped ? 0 : run.crossAxisExtent - childCross;
                break;
            }
            // A flipped run steps back by the child's extent before placing it; an unflipped one
            // steps forward afterwards. In a box 100 wide with no spacing, flipped children of 40
            // and 50 land at 60 and 10.
            if (mainFlipped) {
                mainPosition -= childMain;
            }
            setChildOffset(child, isHorizontal() ? Offset{mainPosition, crossPosition + crossInRun}
                                                 : Offset{crossPosition + crossInRun, mainPosition});
            mainPosition =
                mainFlipped ? mainPosition - spacing.between : mainPosition + childMain + spacing.between;
        }
        // The run's extent was already taken off above when flipped, so just the spacing is left
        // to subtract.
        crossPosition = runsFlipped ? crossPosition - runSpacing.between
                                    : crossPosition + run.crossAxisExtent + runSpacing.between;
    }
}

Size WrapRenderer::runMeasurement(const BoxConstraints& c) {
    const double limit = isHorizontal() ? c.maxWidth : c.maxHeight;
    // Children are limited along the main axis alone; the cross axis stays open so that they can
    // report their natural extent.
    const BoxConstraints childConstraints = isHorizontal() ? BoxConstraints{0, c.maxWidth, 0, kInfinity}
                                                           : BoxConstraints{0, kInfinity, 0, c.maxHeight};
    std::vector<Size> sizes;
    visitChildren([&](RenderBox& child) { sizes.push_back(child.getDryLayout(childConstraints)); });
    return sizeOfRuns(buildRuns(sizes, limit, nullptr), c);
}

Size WrapRenderer::computeDryLayout(const BoxConstraints& c) {
    return runMeasurement(c);
}

double WrapRenderer::computeMinIntrinsicWidth(double height) {
    // A column's width depends on how its children break into runs under the given height, so the
    // runs have to be built.
    if (!isHorizontal()) {
        return runMeasurement({0, kInfinity, 0, height}).width;
    }
    // A row can shrink until each child has its own run, so the widest child sets the minimum. The
    // height plays no part here.
    double result = 0;
    visitChildren(
        [&](RenderBox& child) { result = std::max(result, child.getMinIntrinsicWidth(kInfinity)); });
    return result;
}

double WrapRenderer::computeMaxIntrinsicWidth(double height) {
    if (!isHorizontal()) {
        return runMeasurement({0, kInfinity, 0, height}).width;
    }
    // The widest useful row holds all children in one run, hence the sum: 40, 50 and 30 give 120,
    // where the minimum is 50.
    double result = 0;
    visitChildren([&](RenderBox& child) { result += child.getMaxIntrinsicWidth(kInfinity); });
    return result;
}

double WrapRenderer::computeMinIntrinsicHeight(double width) {
    // Mirrors the width case: a row's height follows from its wrapping at this width, while a
    // column answers from its children directly.
    if (isHorizontal()) {
        return runMeasurement({0, width, 0, kInfinity}).height;
    }
    double result = 0;
    visitChildren(
        [&](RenderBox& child) { result = std::max(result, child.getMinIntrinsicHeight(kInfinity)); });
    return result;
}

double WrapRenderer::computeMaxIntrinsicHeight(double width) {
    if (isHorizontal()) {
        return runMeasurement({0, width, 0, kInfinity}).height;
    }
    double result = 0;
    visitChildren([&](RenderBox& child) { result += child.getMaxIntrinsicHeight(kInfinity); });
    return result;
}

// Answers the highest baseline among the children, measured from the top of the wrap, or none if
// no child has one. It reads child offsets, so layout must have run before.
std::optional<double> WrapRenderer::computeDistanceToActualBaseline() const {
    std::optional<double> result;
    visitChildren([&](RenderBox& child) {
        if (auto baseline = child.getDistanceToBaseline()) {
            const double distance = *baseline + child.offset().dy;
            result = result ? std::min(*result, distance) : distance;
        }
    });
    return result;
}

void WrapRenderer::paint(PaintContext& context, const Offset& offset) {
    context.paintBox(*this, offset);
    // Evaluated once so that the push and the pop stay paired.
    const bool clips = m_hasVisualOverflow && m_clipBehavior != Clip::none;
    if (clips) {
        context.pushClip(Rect::fromSize(size(), offset), {}, m_clipBehavior);
    }
    visitChildren([&](RenderBox& child) { paintChild(context, child, offset + child.offset()); });
    if (clips) {
        context.popClip();
    }
}

} // namespace vyn
