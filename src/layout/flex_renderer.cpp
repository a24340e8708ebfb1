/*
 * Sizes, places and paints children along one main axis. Real and dry layout share computeSizes
 * and differ in the measuring callback: children without a flex are measured first, the space they
 * leave is divided among the flexed ones, and then the renderer's own size is settled. Sizing
 * writes each child's flex into its BoxData, where the intrinsic measurements read it later. Real
 * layout also records the overflow, which decides whether painting clips. RenderEmptyFlex takes
 * its size from the same ownSize rules without visiting children.
 */
#include "layout/flex_renderer.h"

#include "layout/box_mixin.h"

#include <algorithm>

namespace vyn {

namespace {
// Overflow at or below this is rounding noise and paints without a clip.
constexpr double kOverflowEpsilon = 1e-10;
} // namespace

FlexRenderer::FlexRenderer(const ILayoutModel& model, Axis direction, MainAxisAlignment mainAxisAlignment,
                           CrossAxisAlignment crossAxisAlignment, TextDirection textDirection)
    : m_model(model)
    , m_direction(direction)
    , m_mainAxisAlignment(mainAxisAlignment)
    , m_crossAxisAlignment(crossAxisAlignment)
    , m_textDirection(textDirection) {}

// Comparing first keeps a repeated value from causing another layout; the other setters do the
// same.
void FlexRenderer::setDirection(Axis direction) {
    if (m_direction != direction) {
        m_direction = direction;
        markNeedsLayout();
    }
}

void FlexRenderer::setMainAxisAlignment(MainAxisAlignment alignment) {
    if (m_mainAxisAlignment != alignment) {
        m_mainAxisAlignment = alignment;
        markNeedsLayout();
    }
}

void FlexRenderer::setCrossAxisAlignment(CrossAxisAlignment alignment) {
    if (m_crossAxisAlignment != alignment) {
        m_crossAxisAlignment = alignment;
        markNeedsLayout();
    }
}

void FlexRenderer::setTextDirection(TextDirection direction) {
    if (m_textDirection != direction) {
        m_textDirection = direction;
        markNeedsLayout();
    }
}

// A column uses the text direction only to pick the side for its cross alignment, so its
// alignments other than start and end report none. A row keeps the ambient direction because
// right-to-left text also reverses its order.
TextDirection FlexRenderer::getEffectiveTextDirection(Axis direction, CrossAxisAlignment crossAxisAlignment,
                                                      TextDirection ambient) {
    if (direction == Axis::vertical && crossAxisAlignment != CrossAxisAlignment::start &&
        crossAxisAlignment != CrossAxisAlignment::end) {
        return TextDirection::none;
    }
    return ambient;
}

// The order of the tests matters: a model with a bounded size is fixed even if it also expands.
// Expanding needs a finite maximum to fill, so an expanding model under an infinite maximum width
// is treated as shrinking and takes its width from its children.
FlexType FlexRenderer::flexTypeOf(const ILayoutModel& model, Axis axis, const BoxConstraints& current) {
    const bool horizontal = axis == Axis::horizontal;
    if (horizontal ? model.hasBoundedWidth() : model.hasBoundedHeight()) {
        return FlexType::fixed;
    }
    if (!(horizontal ? model.expandHorizontally() : model.expandVertically())) {
        return FlexType::shrinking;
    }
    const bool bounded = horizontal ? current.hasBoundedWidth() : current.hasBoundedHeight();
    return bounded ? FlexType::expanding : FlexType::shrinking;
}

FlexType FlexRenderer::flexType(Axis axis, const BoxConstraints& current) const {
    return flexTypeOf(m_model, axis, current);
}

// `current` picks the case for each axis while `c` supplies the amounts; the two can differ in a
// dry layout. A shrinking axis yields 0 here, and computeSizes puts the children's extent in its
// place.
Size FlexRenderer::ownSize(const ILayoutModel& model, const BoxConstraints& c, const BoxConstraints& current,
                           const RenderBox* widthFrom, const RenderBox* heightFrom, bool insideBoxRenderer) {
    double width = 0;
    switch (flexTypeOf(model, Axis::horizontal, current)) {
    case FlexType::expanding:
        // In a dry layout `current` may be bounded while `c` is not; 0 then keeps an infinite
        // width out of the result.
        width = c.hasBoundedWidth() ? c.maxWidth : 0;
        break;
    case FlexType::fixed:
        // A box renderer above has already applied this model's width to the constraints.
        width = c.hasBoundedWidth() && insideBoxRenderer
                    ? c.maxWidth
                    : model.getWidth(BoxMixin::widthOf(widthFrom)).value_or(0);
        break;
    case FlexType::shrinking:
        break;
    }
    double height = 0;
    switch (flexTypeOf(model, Axis::vertical, current)) {
    case FlexType::expanding:
        height = c.hasBoundedHeight() ? c.maxHeight : 0;
        break;
    case FlexType::fixed:
        // Inside a box renderer a maximum of 120 gives a height of 120. Otherwise the model's
        // height is worked out from the nearest bounded height above `heightFrom`, or is 0 when
        // the model gives none.
        height = c.hasBoundedHeight() && insideBoxRenderer
                     ? c.maxHeight
                     : model.getHeight(BoxMixin::heightOf(heightFrom)).value_or(0);
        break;
    case FlexType::shrinking:
        break;
    }
    return {width, height};
}

void FlexRenderer::setChildFlex(BoxData& data, const ILayoutModel& model,
                                const BoxConstraints& current) const {
    // Clearing first keeps a flex from an earlier layout from surviving when the early returns
    // below are taken. Those cover an unbounded or shrinking main axis, which has no spare space
    // to share out.
    data.flex.reset();
    data.fit.reset();
    if (isRow()) {
        if (!current.hasBoundedWidth() || flexType(Axis::horizontal, current) == FlexType::shrinking) {
            return;
        }
        data.flex = model.flexWidth();
    } else {
        if (!current.hasBoundedHeight() || flexType(Axis::vertical, current) == FlexType::shrinking) {
            return;
        }
        data.flex = model.flexHeight();
    }
    // A flexed child without a stated fit is tight; a child without a flex keeps no fit.
    if (data.flex) {
        data.fit = model.flexFit().value_or(FlexFit::tight);
    }
}

// Both minima start at 0 and `extent` is only a maximum on the main axis, so a row child with a
// share of 100 starts from 0..100 before its model's rules apply. The fit plays no part here; it
// counts only when the used space is added up.
BoxConstraints FlexRenderer::childLayoutConstraints(const RenderBox& child, const ILayoutModel& model,
                                                    double extent, const BoxConstraints& current) const {
    const BoxConstraints start = isRow() ? BoxConstraints{0, extent, 0, current.maxHeight}
                                         : BoxConstraints{0, current.maxWidth, 0, extent};
    return LocalBoxConstraints::from(BoxMixin::getChildLayoutConstraints(start, child, model));
}

// This pass also assigns the flex of every child that has a model, so it must run before
// calculateFlexChildSizes, which relies on those values.
Size FlexRenderer::calculateFixedChildSizes(const Measure& measure, const BoxConstraints& current) {
    const double extent = isRow() ? current.maxWidth : current.maxHeight;
    double main = 0;
    double cross = 0;
    visitChildren([&](RenderBox& child) {
        BoxData& data = boxData(child);
        if (!data.model) {
            return;
        }
        setChildFlex(data, *data.model, current);
        if (data.flex && *data.flex >= 1) {
            return;
        }
        // Each child without a flex is offered the full extent, not what its earlier siblings
        // left. Two children 80 wide in a row of 100 therefore add up to 160, and the excess shows
        // up as overflow.
        const Size s = measure(child, childLayoutConstraints(child, *data.model, extent, current));
        main += mainOf(s);
        cross = std::max(cross, crossOf(s));
    });
    return isRow() ? Size{main, cross} : Size{cross, main};
}

// The first walk finds the total and the last flexed child, which the second needs before it can
// hand out any share. With 300 free, flexes of 1 and 2 get 100 and 200.
Size FlexRenderer::calculateFlexChildSizes(const Measure& measure, double free,
                                           const BoxConstraints& current) {
    double total = 0;
    const RenderBox* last = nullptr;
    visitChildren([&](RenderBox& child) {
        const BoxData& data = boxData(child);
        if (data.flex && *data.flex >= 1) {
            total += *data.flex;
            last = &child;
        }
    });
    // Without a flexed child there is nothing to add, and the division by the total below is never
    // reached.
    if (total < 1) {
        return {};
    }
    double used = 0;
    double main = 0;
    double cross = 0;
    visitChildren([&](RenderBox& child) {
        const BoxData& data = boxData(child);
        if (!data.model || !data.flex || *data.flex < 1) {
            return;
        }
        const double f = *data.flex;
        // The last child is offered the remainder, but the next line caps it at its proportional
        // share. With 300 free and two flexes of 1, a loose first child that takes 50 leaves 250,
        // yet the last still gets 150.
        double share = &child == last ? free - used : free / total * f;
        share = std::min(share, f / total * free);
        const Size s = measure(child, childLayoutConstraints(child, *data.model, share, current));
        // A loose child uses up only what it occupied, while a tight one uses its whole share even
        // if it came out smaller. The main sum below takes the real sizes in both cases.
        used += data.fit == FlexFit::loose ? std::min(share, mainOf(s)) : share;
        main += mainOf(s);
        cross = std::max(cross, crossOf(s));
    });
    return isRow() ? Size{main, cross} : Size{cross, main};
}

FlexRenderer::LayoutSizes FlexRenderer::computeSizes(const BoxConstraints& c, const Measure& measure,
                                                     const BoxConstraints& current) {
    const Size fixed = calculateFixedChildSizes(measure, current);
    const RenderBox* sizingParent = BoxMixin::parentOf(*this);
    const bool insideBoxRenderer = sizingParent && sizingParent->isBoxRenderer();

    const Size own = ownSize(m_model, c, current, parent(), sizingParent, insideBoxRenderer);
    // A shrinking axis starts from the fixed children's extent. On the main axis this makes the
    // free space below 0; a row with its own width of 400 and 250 of fixed children has 150 free.
    double width = flexType(Axis::horizontal, current) == FlexType::shrinking ? fixed.width : own.width;
    double height = flexType(Axis::vertical, current) == FlexType::shrinking ? fixed.height : own.height;

    const double free = std::max(0.0, (isRow() ? width : height) - mainOf(fixed));
    const Size flex = calculateFlexChildSizes(measure, free, current);

    // Shrinking axes are settled again now that the flexed children are measured, since one of
    // them may be the largest across. A shrinking row height of 20 from the fixed children becomes
    // 35 if a flexed child is 35 high.
    if (flexType(Axis::horizontal, current) == FlexType::shrinking) {
        width = isRow() ? fixed.width + flex.width : std::max(fixed.width, flex.width);
    }
    width = std::max(width, c.minWidth);
    if (flexType(Axis::vertical, current) == FlexType::shrinking) {
        height = isRow() ? std::max(fixed.height, flex.height) : fixed.height + flex.height;
    }
    height = std::max(height, c.minHeight);

    LayoutSizes sizes;
    // This is the room the children really take, which may be more or less than the main size;
    // performLayout turns the difference into overflow or spacing.
    sizes.allocatedSize = mainOf(fixed) + mainOf(flex);
    sizes.mainSize = isRow() ? width : height;
    sizes.crossSize = isRow() ? height : width;
    return sizes;
}

// Children are laid out first, then the renderer's size is set, and only then are offsets given,
// because alignment needs both the child sizes and the final size.
void FlexRenderer::performLayout() {
    const BoxConstraints& c = constraints();
    // A child the box views never build (one without a model) still gets a size: it takes no room.
    visitChildren([](RenderBox& child) {
        if (!boxData(child).model) {
            child.layout(LocalBoxConstraints::from(BoxConstraints{0, 0, 0, 0}));
        }
    });
    const LayoutSizes sizes = computeSizes(
        c,
        [](RenderBox& child, const BoxConstraints& cc) {
            child.layout(cc);
            return child.size();
        },
        c);

    const Size size =
        c.constrain(isRow() ? Size{sizes.mainSize, sizes.crossSize} : Size{sizes.crossSize, sizes.mainSize});
    setSize(size);
    const double actualMain = mainOf(size);
    const double crossSize = crossOf(size);
    // With a main size of 300, children taking 360 give an overflow of 60 and nothing to
    // distribute; children taking 240 give no overflow and 60 to distribute.
    const double delta = actualMain - sizes.allocatedSize;
    m_overflow = std::max(0.0, -delta);
    const double remaining = std::max(0.0, delta);
    const bool flip = isRow() && m_textDirection == TextDirection::rtl;

    // The count includes children without a model, so they take part in the spacing although their
    // size is zero.
    const auto spacing = distributeSpace(m_mainAxisAlignment, remaining, static_cast<int>(childCount()));
    // The cross axis of a row starts at the top; that of a column at the left, or the right for
    // right-to-left text.
    const bool crossStartsTopLeft = isRow() || m_textDirection != TextDirection::rtl;
    // When flipped, the position is the right edge of the next child and moves left. In a width of
    // 300 with no leading space and 10 between, children 50 and 80 wide land at 250 and 160.
    double position = flip ? actualMain - spacing.leading : spacing.leading;
    visitChildren([&](RenderBox& child) {
        const double childMain = mainOf(child.size());
        const double childCross = crossOf(child.size());
        double crossOffset = 0;
        if (m_crossAxisAlignment == CrossAxisAlignment::center) {
            crossOffset = crossSize / 2 - childCross / 2;
        } else {
            // In a right-to-left column start is the far side: a child 30 wide in a width of 100
            // is placed at 70.
            const bool nearSide = crossStartsTopLeft == (m_crossAxisAlignment == CrossAxisAlignment::start);
            crossOffset = nearSide ? 0 : crossSize - childCross;
        }
        if (flip) {
            position -= childMain;
        }
        setChildOffset(child, isRow() ? Offset{position, crossOffset} : Offset{crossOffset, position});
        position = flip ? position - spacing.between : position + childMain + spacing.between;
    });
}

// The sizing steps read the constraints of the last layout; before the first one they read `c`.
Size FlexRenderer::computeDryLayout(const BoxConstraints& c) {
    const BoxConstraints current = hasConstraints() ? constraints() : c;
    // No size or offset is set on this path, but setChildFlex still runs and rewrites the
    // children's flex and fit, based on `current` rather than `c`.
    const LayoutSizes sizes = computeSizes(
        c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); }, current);
    return c.constrain(isRow() ? Size{sizes.mainSize, sizes.crossSize}
                               : Size{sizes.crossSize, sizes.mainSize});
}

// A flex below 1 counts as no flex here, as it does when the space is shared out, so a zero or
// negative factor neither shrinks the total nor drops the child from the cross-axis measure.
double FlexRenderer::getIntrinsicSize(Axis axis, double extent, const ChildMeasure& measure) const {
    // The flex comes from the latest sizing pass; before the first one it is unset and the child
    // counts as inflexible.
    auto flexOf = [](const RenderBox& child) {
        const auto& flex = boxData(child).flex;
        return flex && *flex >= 1 ? *flex : 0;
    };
    double total = 0;
    double inflexible = 0;
    if (axis == m_direction) {
        double maxFraction = 0;
        visitChildren([&](RenderBox& child) {
            const int f = flexOf(child);
            total += f;
            if (f == 0) {
                inflexible += measure(child, extent);
            } else {
                // The total must give every flexed child its wanted size at its own ratio, so the
                // largest need per flex unit sets the scale. Flexes 1 and 2 wanting 50 and 80 need
                // 50 and 40 per unit, which gives 150, plus the inflexible sizes.
                maxFraction = std::max(maxFraction, measure(child, extent) / f);
            }
        });
        return maxFraction * total + inflexible;
    }
    double maxCross = 0;
    visitChildren([&](RenderBox& child) {
        const int f = flexOf(child);
        total += f;
        if (f == 0) {
            // Across the main axis, an inflexible child first gets its largest natural main size
            // and is then measured at that length.
            const double mainSize =
                isRow() ? child.getMaxIntrinsicWidth(kInfinity) : child.getMaxIntrinsicHeight(kInfinity);
            inflexible += mainSize;
            maxCross = std::max(maxCross, measure(child, mainSize));
        }
    });
    if (total > 0) {
        // An extent of 300 with 60 inflexible and a total flex of 3 gives 80 per unit, so a child
        // with flex 2 is measured at 160. Inflexible children longer than the extent leave 0
        // rather than a negative length.
        const double spacePerFlex = std::max(0.0, (extent - inflexible) / total);
        visitChildren([&](RenderBox& child) {
            if (const int f = flexOf(child); f > 0) {
                maxCross = std::max(maxCross, measure(child, spacePerFlex * f));
            }
        });
    }
    return maxCross;
}

// In a row the height is handed to each child as its cross extent; in a column it is the length to
// be shared out among them.
double FlexRenderer::computeMinIntrinsicWidth(double height) {
    return getIntrinsicSize(Axis::horizontal, height, [](RenderBox& child, double extent) {
        return child.getMinIntrinsicWidth(extent);
    });
}

double FlexRenderer::computeMaxIntrinsicWidth(double height) {
    return getIntrinsicSize(Axis::horizontal, height, [](RenderBox& child, double extent) {
        return child.getMaxIntrinsicWidth(extent);
    });
}

double FlexRenderer::computeMinIntrinsicHeight(double width) {
    return getIntrinsicSize(Axis::vertical, width, [](RenderBox& child, double extent) {
        return child.getMinIntrinsicHeight(extent);
    });
}

double FlexRenderer::computeMaxIntrinsicHeight(double width) {
    return getIntrinsicSize(Axis::vertical, width, [](RenderBox& child, double extent) {
        return child.getMaxIntrinsicHeight(extent);
    });
}

// A row reports its topmost child baseline and a column that of the first child that has one.
// Child offsets are added, so the result depends on layout having placed the children. Baselines
// of 12 at offset 0 and 10 at offset 5 give a row 12.
std::optional<double> FlexRenderer::computeDistanceToActualBaseline() const {
    std::optional<double> result;
    bool done = false;
    visitChildren([&](RenderBox& child) {
        // The walk cannot be stopped from the callback, so the flag skips the remaining children.
        if (done) {
            return;
        }
        auto baseline = child.getDistanceToBaseline();
        if (!baseline) {
            return;
        }
        const double distance = *baseline + child.offset().dy;
        if (isRow()) {
            result = result ? std::min(*result, distance) : distance;
        } else {
            result = distance;
            done = true;
        }
    });
    return result;
}

void FlexRenderer::paint(PaintContext& context, const Offset& offset) {
    context.paintBox(*this, offset);
    if (m_overflow <= kOverflowEpsilon) {
        visitChildren([&](RenderBox& child) { paintChild(context, child, offset + child.offset()); });
        return;
    }
    // With overflow and an empty box the children are not painted at all, though the box itself
    // already was.
    if (size().isEmpty()) {
        return;
    }
    const bool clips = m_clipBehavior != Clip::none;
    // The push and the pop depend on the same flag, so the clip stack stays balanced. With
    // Clip::none the overflowing children paint past the edges.
    if (clips) {
        context.pushClip(Rect::fromSize(size(), offset), {}, m_clipBehavior);
    }
    visitChildren([&](RenderBox& child) { paintChild(context, child, offset + child.offset()); });
    if (clips) {
        context.popClip();
    }
}

// The conditions match those under which paint pushes a clip, but the rectangle is in the
// renderer's own coordinates, without an offset.
std::optional<Rect> FlexRenderer::describeApproximatePaintClip(const RenderBox&) const {
    if (m_clipBehavior != Clip::none && m_overflow > kOverflowEpsilon) {
        return Rect::fromSize(size());
    }
    return std::nullopt;
}

RenderEmptyFlex::RenderEmptyFlex(const ILayoutModel& model, bool aligned, bool growsHorizontally,
                                 bool growsVertically, WidthFrom widthFrom)
    : m_model(model)
    , m_aligned(aligned)
    , m_growsHorizontally(growsHorizontally)
    , m_growsVertically(growsVertically)
    , m_widthFrom(widthFrom) {}

// The renderer would be laid out with `c` (loosened inside the alignment); its sizing parent is this
// node's.
Size RenderEmptyFlex::sizeFor(const BoxConstraints& c, const BoxConstraints& current) const {
    const BoxConstraints inner = m_aligned ? c.loosen() : c;
    const RenderBox* sizingParent = BoxMixin::parentOf(*this);
    const bool insideBoxRenderer = sizingParent && sizingParent->isBoxRenderer();
    const RenderBox* widthFrom = m_widthFrom == WidthFrom::self ? this : parent();
    const Size own = FlexRenderer::ownSize(m_model, inner, m_aligned ? current.loosen() : current, widthFrom,
                                           sizingParent, insideBoxRenderer);
    // Raising to the minima and then constraining follows the same steps as a FlexRenderer that
    // has no children.
    const Size renderer =
        inner.constrain({std::max(own.width, inner.minWidth), std::max(own.height, inner.minHeight)});
    if (!m_aligned) {
        return renderer;
    }
    // The alignment fills an axis only if it grows there and the maximum is finite; otherwise it
    // wraps the inner size. For a width range of 0..200 and an inner width of 80, growing gives
    // 200, as infinity is cut to the maximum, and not growing gives 80.
    const bool shrinkWidth = !m_growsHorizontally || !c.hasBoundedWidth();
    const bool shrinkHeight = !m_growsVertically || !c.hasBoundedHeight();
    return c.constrain(
        {shrinkWidth ? renderer.width : kInfinity, shrinkHeight ? renderer.height : kInfinity});
}

void RenderEmptyFlex::performLayout() {
    setSize(sizeFor(constraints(), constraints()));
}

Size RenderEmptyFlex::computeDryLayout(const BoxConstraints& c) {
    // As in FlexRenderer, the last layout's constraints choose the flex type while `c` sets the
    // amounts.
    return sizeFor(c, hasConstraints() ? constraints() : c);
}

} // namespace vyn
