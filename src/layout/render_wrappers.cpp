/*
 * Boxes that wrap a single child and change one thing about it: its limits, its surrounding space,
 * its position, its clip, its opacity or whether it shows at all. Constraints go down to the
 * child, its size comes back, and the wrapper derives its own size and the child's offset from
 * that. Dry layout and the intrinsic queries repeat the same arithmetic without placing the child,
 * so a change to the sizing in performLayout must be made there too. Setters that affect size or
 * position request a layout only when the stored value really changes.
 */
#include "layout/render_wrappers.h"

#include <cmath>

namespace vyn {

RenderConstrainedBox::RenderConstrainedBox(const BoxConstraints& additional, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_additional(additional) {}

void RenderConstrainedBox::setAdditionalConstraints(const BoxConstraints& additional) {
    if (m_additional != additional) {
        m_additional = additional;
        markNeedsLayout();
    }
}

void RenderConstrainedBox::performLayout() {
    // The incoming limits win over the additional ones: a fixed width of 200 within an incoming
    // range of 0 to 120 becomes 120.
    const BoxConstraints enforced = m_additional.enforce(constraints());
    if (child()) {
        child()->layout(enforced);
        setSize(child()->size());
    } else {
        setSize(enforced.smallest());
    }
}

Size RenderConstrainedBox::computeDryLayout(const BoxConstraints& c) {
    const BoxConstraints enforced = m_additional.enforce(c);
    return child() ? child()->getDryLayout(enforced) : enforced.smallest();
}

// An intrinsic query carries no incoming constraints, so only the additional limits are applied: a
// child 30 wide under a minimum of 50 reports 50.
double RenderConstrainedBox::computeMinIntrinsicWidth(double height) {
    return m_additional.constrainWidth(RenderProxyBox::computeMinIntrinsicWidth(height));
}

double RenderConstrainedBox::computeMaxIntrinsicWidth(double height) {
    return m_additional.constrainWidth(RenderProxyBox::computeMaxIntrinsicWidth(height));
}

double RenderConstrainedBox::computeMinIntrinsicHeight(double width) {
    return m_additional.constrainHeight(RenderProxyBox::computeMinIntrinsicHeight(width));
}

double RenderConstrainedBox::computeMaxIntrinsicHeight(double width) {
    return m_additional.constrainHeight(RenderProxyBox::computeMaxIntrinsicHeight(width));
}

RenderPadding::RenderPadding(const EdgeInsets& padding, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_padding(padding.nonNegative()) {}

void RenderPadding::setPadding(const EdgeInsets& padding) {
    const EdgeInsets p = padding.nonNegative();
    // The comparison uses the insets after negatives are cut to 0, so going from 0 to -5 counts as
    // no change and asks for no layout.
    if (m_padding != p) {
        m_padding = p;
        markNeedsLayout();
    }
}

void RenderPadding::performLayout() {
    const BoxConstraints& c = constraints();
    if (!child()) {
        setSize(c.constrain({m_padding.horizontal(), m_padding.vertical()}));
        return;
    }
    // With 10 on the left and right and a maximum width of 100, the child gets at most 80 and the
    // box at most 100. With a maximum of only 15, the child gets 0 and the sum of 20 is cut to 15
    // below, while the child's offset stays at 10.
    child()->layout(c.deflate(m_padding));
    setChildOffset(*child(), {m_padding.left, m_padding.top});
    const Size s = child()->size();
    setSize(c.constrain({s.width + m_padding.horizontal(), s.height + m_padding.vertical()}));
}

Size RenderPadding::computeDryLayout(const BoxConstraints& c) {
    if (!child()) {
        return c.constrain({m_padding.horizontal(), m_padding.vertical()});
    }
    const Size s = child()->getDryLayout(c.deflate(m_padding));
    return c.constrain({s.width + m_padding.horizontal(), s.height + m_padding.vertical()});
}

// The given height includes the padding, so the child is asked about what remains: 50 with 8 above
// and below asks the child for 34. The floor of 0 keeps a height smaller than the padding from
// turning negative.
double RenderPadding::computeMinIntrinsicWidth(double height) {
    return RenderProxyBox::computeMinIntrinsicWidth(std::max(0.0, height - m_padding.vertical())) +
           m_padding.horizontal();
}

double RenderPadding::computeMaxIntrinsicWidth(double height) {
    return RenderProxyBox::computeMaxIntrinsicWidth(std::max(0.0, height - m_padding.vertical())) +
           m_padding.horizontal();
}

double RenderPadding::computeMinIntrinsicHeight(double width) {
    return RenderProxyBox::computeMinIntrinsicHeight(std::max(0.0, width - m_padding.horizontal())) +
           m_padding.vertical();
}

double RenderPadding::computeMaxIntrinsicHeight(double width) {
    return RenderProxyBox::computeMaxIntrinsicHeight(std::max(0.0, width - m_padding.horizontal())) +
           m_padding.vertical();
}

RenderAlign::RenderAlign(Alignment alignment, std::optional<double> widthFactor,
                         std::optional<double> heightFactor, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_alignment(alignment)
    , m_widthFactor(widthFactor)
    , m_heightFactor(heightFactor) {}

void RenderAlign::setAlignment(Alignment alignment) {
    if (m_alignment != alignment) {
        m_alignment = alignment;
        markNeedsLayout();
    }
}

Size RenderAlign::sizeFor(const BoxConstraints& c, const std::optional<Size>& child) const {
    // Each axis is decided on its own. For a child 50 wide and a maximum of 200, no factor gives
    // infinity, which constrain cuts to 200; a factor of 2 gives 100; an unbounded maximum without
    // a factor gives 50. An absent child counts as 0 by 0, so a shrinking axis then ends at its
    // minimum.
    const bool shrinkWidth = m_widthFactor || !c.hasBoundedWidth();
    const bool shrinkHeight = m_heightFactor || !c.hasBoundedHeight();
    const Size childSize = child.value_or(Size{});
    return c.constrain({shrinkWidth ? childSize.width * m_widthFactor.value_or(1) : kInfinity,
                        shrinkHeight ? childSize.height * m_heightFactor.value_or(1) : kInfinity});
}

void RenderAlign::performLayout() {
    const BoxConstraints& c = constraints();
    if (!child()) {
        setSize(sizeFor(c, std::nullopt));
        return;
    }
    // Loosening lets the child be smaller than a tight incoming size; otherwise it would fill the
    // box and leave no space to align in.
    child()->layout(c.loosen());
    const Size childSize = child()->size();
    const Size size = sizeFor(c, childSize);
    setSize(size);
    // The space left over can be negative: a width factor of 0.5 on a child 50 wide gives a box of
    // 25 if the constraints allow it, so -25 is passed on and the child is larger than its box.
    setChildOffset(*child(),
                   m_alignment.alongSize({size.width - childSize.width, size.height - childSize.height}));
}

Size RenderAlign::computeDryLayout(const BoxConstraints& c) {
    return sizeFor(c, child() ? std::optional<Size>(child()->getDryLayout(c.loosen())) : std::nullopt);
}

double RenderAlign::computeMinIntrinsicWidth(double height) {
    return RenderProxyBox::computeMinIntrinsicWidth(height) * m_widthFactor.value_or(1);
}

// Only an explicit factor counts here. The expansion to the maximum that layout performs has no
// counterpart, because a query brings no maximum.
double RenderAlign::computeMaxIntrinsicWidth(double height) {
    return RenderProxyBox::computeMaxIntrinsicWidth(height) * m_widthFactor.value_or(1);
}

double RenderAlign::computeMinIntrinsicHeight(double width) {
    return RenderProxyBox::computeMinIntrinsicHeight(width) * m_heightFactor.value_or(1);
}

double RenderAlign::computeMaxIntrinsicHeight(double width) {
    return RenderProxyBox::computeMaxIntrinsicHeight(width) * m_heightFactor.value_or(1);
}

// The border widths become the padding, so all layout comes from RenderPadding, including the
// cutting of negative widths to 0.
RenderDecoratedBox::RenderDecoratedBox(const EdgeInsets& borderWidths, bool decorated,
                                       std::unique_ptr<RenderBox> child)
    : RenderPadding(borderWidths, std::move(child))
    , m_decorated(decorated) {}

RenderClip::RenderClip(const BorderRadius& radius, Clip clip, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_radius(radius)
    , m_clip(clip) {}

bool RenderClip::insideOutline(const Offset& p) const {
    const Size s = size();
    // Within a corner's square the point must lie inside that corner's circle.
    auto outsideCorner = [&p](double r, double cx, double cy, bool left, bool top) {
        if (r <= 0) {
            return false;
        }
        // With a radius of 10 at the top left, the point (1, 1) is about 12.7 from the centre (10,
        // 10) and is rejected, while (3, 3) is about 9.9 away and passes. A point in none of the
        // corner squares passes as well, even one beyond the box's edges, so this does not replace
        // a bounds check.
        const bool inSquare = (left ? p.dx < cx : p.dx > cx) && (top ? p.dy < cy : p.dy > cy);
        return inSquare && std::hypot(p.dx - cx, p.dy - cy) > r;
    };
    const BorderRadius& r = m_radius;
    return !(outsideCorner(r.topLeft, r.topLeft, r.topLeft, true, true) ||
             outsideCorner(r.topRight, s.width - r.topRight, r.topRight, false, true) ||
             outsideCorner(r.bottomLeft, r.bottomLeft, s.height - r.bottomLeft, true, false) ||
             outsideCorner(r.bottomRight, s.width - r.bottomRight, s.height - r.bottomRight, false, false));
}

bool RenderClip::hitTest(HitTestResult& result, const Offset& position) {
    // Rejecting the point before the base class runs keeps the child from being hit in a corner
    // that painting cuts away. Without a clip the corners stay visible, so the outline is not
    // consulted.
    if (m_clip != Clip::none && !insideOutline(position)) {
        return false;
    }
    return RenderProxyBox::hitTest(result, position);
}

void RenderClip::paint(PaintContext& context, const Offset& offset) {
    if (m_clip == Clip::none) {
        RenderProxyBox::paint(context, offset);
        return;
    }
    context.pushClip(Rect::fromSize(size(), offset), m_radius, m_clip);
    RenderProxyBox::paint(context, offset);
    // Each pushed clip needs its pop, or the clip would go on to cut whatever is painted after
    // this box.
    context.popClip();
}

std::optional<Rect> RenderClip::describeApproximatePaintClip(const RenderBox&) const {
    if (m_clip == Clip::none) {
        return std::nullopt;
    }
    // The rectangle ignores the radii and is in the box's own coordinates, starting at (0, 0),
    // unlike the clip in paint, which is moved by the paint offset.
    return Rect::fromSize(size());
}

namespace {
double clampOpacity(double opacity) {
    // NaN needs its own test: std::min(1.0, NaN) returns 1.0, because the comparison is false, and
    // the child would be drawn fully opaque.
    if (std::isnan(opacity)) {
        return 0;
    }
    return std::max(0.0, std::min(1.0, opacity));
}
} // namespace

RenderOpacity::RenderOpacity(double opacity, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_opacity(clampOpacity(opacity)) {}

// Opacity plays no part in sizes or positions, so no layout is requested; paint reads the new
// value the next time it runs.
void RenderOpacity::setOpacity(double opacity) {
    m_opacity = clampOpacity(opacity);
}

void RenderOpacity::paint(PaintContext& context, const Offset& offset) {
    // The box itself is handed to the context at every opacity, also at 0, and outside the opacity
    // group, which encloses the child alone.
    context.paintBox(*this, offset);
    if (m_opacity <= 0 || !child()) {
        return;
    }
    // At full opacity the group would change nothing, so the child is painted directly.
    if (m_opacity >= 1) {
        paintChild(context, *child(), offset + child()->offset());
        return;
    }
    context.pushOpacity(m_opacity);
    paintChild(context, *child(), offset + child()->offset());
    context.popOpacity();
}

RenderOffstage::RenderOffstage(bool offstage, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_offstage(offstage) {}

void RenderOffstage::setOffstage(bool offstage) {
    // Going on or off stage changes the size of the box, not only its painting, so a real change
    // needs a layout.
    if (m_offstage != offstage) {
        m_offstage = offstage;
        markNeedsLayout();
    }
}

void RenderOffstage::performLayout() {
    if (!m_offstage) {
        RenderProxyBox::performLayout();
        return;
    }
    if (child()) {
        // The child's size is not used for the box, but laying it out keeps its own layout up to
        // date while it is hidden.
        child()->layout(constraints());
    }
    setSize(constraints().smallest());
}

Size RenderOffstage::computeDryLayout(const BoxConstraints& c) {
    return m_offstage ? c.smallest() : RenderProxyBox::computeDryLayout(c);
}

double RenderOffstage::computeMinIntrinsicWidth(double height) {
    return m_offstage ? 0 : RenderProxyBox::computeMinIntrinsicWidth(height);
}

double RenderOffstage::computeMaxIntrinsicWidth(double height) {
    return m_offstage ? 0 : RenderProxyBox::computeMaxIntrinsicWidth(height);
}

double RenderOffstage::computeMinIntrinsicHeight(double width) {
    return m_offstage ? 0 : RenderProxyBox::computeMinIntrinsicHeight(width);
}

double RenderOffstage::computeMaxIntrinsicHeight(double width) {
    return m_offstage ? 0 : RenderProxyBox::computeMaxIntrinsicHeight(width);
}

std::optional<double> RenderOffstage::computeDistanceToActualBaseline() const {
    return m_offstage ? std::nullopt : RenderProxyBox::computeDistanceToActualBaseline();
}

bool RenderOffstage::hitTest(HitTestResult& result, const Offset& position) {
    // The flag is tested first, so an offstage child is never asked, although it may be laid out
    // larger than this box.
    return !m_offstage && RenderProxyBox::hitTest(result, position);
}

void RenderOffstage::paint(PaintContext& context, const Offset& offset) {
    if (!m_offstage) {
        RenderProxyBox::paint(context, offset);
    }
}

RenderLayoutBuilder::RenderLayoutBuilder(Builder builder, std::unique_ptr<RenderBox> child)
    : RenderProxyBox(std::move(child))
    , m_builder(std::move(builder)) {}

void RenderLayoutBuilder::performLayout() {
    const BoxConstraints& c = constraints();
    if (m_builder) {
        m_builder(*this, c);
    }
    // The child is read only after the builder has run, so one that the builder has just put in is
    // laid out in this same pass.
    if (child()) {
        child()->layout(c);
        setSize(c.constrain(child()->size()));
    } else {
        setSize(c.smallest());
    }
}

Size RenderLayoutBuilder::computeDryLayout(const BoxConstraints& c) {
    return child() ? c.constrain(child()->getDryLayout(c)) : c.smallest();
}

} // namespace vyn
