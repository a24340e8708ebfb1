/*
 * Sizes a stack box, places its children and paints them. Real and dry layout share computeSize
 * and differ just in the measuring function they pass, so both follow the same sizing rules. Real
 * layout then makes a second pass that aligns the unpositioned children and lays out the
 * positioned ones, because both steps need the finished size. That pass records whether a
 * positioned child sticks out, and painting reads the record to decide on a clip.
 */
#include "layout/stack_renderer.h"

#include "layout/box_mixin.h"

#include <algorithm>

namespace vyn {

StackRenderer::StackRenderer(const ILayoutModel& model, Alignment alignment, TextDirection textDirection)
    : m_model(model)
    , m_alignment(alignment)
    , m_textDirection(textDirection) {}

void StackRenderer::setAlignment(Alignment alignment) {
    if (m_alignment != alignment) {
        m_alignment = alignment;
        // The copy cached by computeSize is stale now; if it stayed, the next layout would still
        // use the old alignment.
        m_resolvedAlignment.reset();
        markNeedsLayout();
    }
}

void StackRenderer::setTextDirection(TextDirection direction) {
    if (m_textDirection != direction) {
        m_textDirection = direction;
        m_resolvedAlignment.reset();
        markNeedsLayout();
    }
}

// Each axis starts from a base size that unpositioned children can enlarge. A fixed size from the
// model replaces that base and ends the children's influence: with a minimum of 50 and children 80
// and 120 wide the width is 120, while a fixed width of 100 stays 100.
Size StackRenderer::computeSize(const BoxConstraints& c, const Measure& measure) {
    // Filled here because performLayout dereferences it right after this call.
    if (!m_resolvedAlignment) {
        m_resolvedAlignment = m_alignment;
    }
    // Expansion needs a bounded maximum; without one the axis starts from its minimum, as an
    // infinite size could not be laid out.
    double width = m_model.expandHorizontally() && c.hasBoundedWidth() ? c.maxWidth : c.minWidth;
    double height = m_model.expandVertically() && c.hasBoundedHeight() ? c.maxHeight : c.minHeight;
    BoxConstraints base = c;
    const auto fixedWidth = m_model.getWidth(BoxMixin::widthOf(parent()));
    if (fixedWidth) {
        width = *fixedWidth;
        base.maxWidth = *fixedWidth;
    }
    // A percentage height is taken of the stack's own bounded height before anything above it.
    const double parentHeight = c.hasBoundedHeight() ? c.maxHeight : BoxMixin::heightOf(parent());
    const auto fixedHeight = m_model.getHeight(parentHeight);
    if (fixedHeight) {
        height = *fixedHeight;
        base.maxHeight = *fixedHeight;
    }
    // A fixed size below the incoming minimum would leave the minimum above the maximum.
    base = base.normalize();

    visitChildren([&](RenderBox& child) {
        const BoxData& data = boxData(child);
        // A positioned child depends on the finished size, so it cannot help to determine it.
        if (data.isPositioned()) {
            return;
        }
        // A child with a model is constrained from the incoming constraints; the ones narrowed to
        // the stack's fixed size go to children without a model.
        const BoxConstraints cc =
            data.model ? BoxMixin::getChildLayoutConstraints(c, child, *data.model) : base;
        const Size s = measure(child, LocalBoxConstraints::from(cc));
        if (!fixedWidth) {
            width = std::max(width, s.width);
        }
        if (!fixedHeight) {
            height = std::max(height, s.height);
        }
    });
    return {width, height};
}

void StackRenderer::performLayout() {
    // Cleared first, since the loop below can set the flag but does not reset it.
    m_hasVisualOverflow = false;
    const Size size = computeSize(constraints(), [](RenderBox& child, const BoxConstraints& cc) {
        child.layout(cc);
        return child.size();
    });
    setSize(size);
    const Alignment alignment = *m_resolvedAlignment;
    visitChildren([&](RenderBox& child) {
        BoxData& data = boxData(child);
        if (!data.isPositioned()) {
            const Size childSize = child.size();
            // Alignment works on the free space, which turns negative for a larger child: 100
            // minus 120 gives -20.
            setChildOffset(
                child, alignment.alongSize({size.width - childSize.width, size.height - childSize.height}));
        } else if (layoutPositionedChild(child, data, size, alignment)) {
            m_hasVisualOverflow = true;
        }
    });
}

bool StackRenderer::layoutPositionedChild(RenderBox& child, BoxData& data, const Size& size,
                                          const Alignment& alignment) {
    BoxConstraints c;
    // Offsets on both sides fix the width to what lies between them: in a stack 200 wide, left 20
    // and right 30 give 150. Offsets that together exceed the stack give 0 instead of a negative
    // width.
    if (data.left() && data.right()) {
        c.minWidth = c.maxWidth = std::max(0.0, size.width - *data.right() - *data.left());
    }
    if (data.top() && data.bottom()) {
        c.minHeight = c.maxHeight = std::max(0.0, size.height - *data.bottom() - *data.top());
    }
    child.layout(LocalBoxConstraints::from(c));
    const Size childSize = child.size();
    const Offset aligned =
        alignment.alongSize({size.width - childSize.width, size.height - childSize.height});

    // Left wins over right, and the alignment decides when neither is set. With right 30 alone, a
    // child 50 wide in a stack 200 wide starts at 120.
    double x = aligned.dx;
    if (data.left()) {
        x = *data.left();
    } else if (data.right()) {
        x = size.width - *data.right() - childSize.width;
    }
    double y = aligned.dy;
    if (data.top()) {
        y = *data.top();
    } else if (data.bottom()) {
        y = size.height - *data.bottom() - childSize.height;
    }
    setChildOffset(child, {x, y});
    // The comparisons are strict, so a child that just touches an edge does not count as outside.
    return x < 0 || x + childSize.width > size.width || y < 0 || y + childSize.height > size.height;
}

Size StackRenderer::computeDryLayout(const BoxConstraints& c) {
    return computeSize(c, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
}

// Answers the largest measure among the unpositioned children, or 0 when there are none. The
// model's fixed sizes are not consulted.
double StackRenderer::getIntrinsicDimension(const std::function<double(RenderBox&)>& measure) const {
    double result = 0;
    visitChildren([&](RenderBox& child) {
        if (!boxData(child).isPositioned()) {
            result = std::max(result, measure(child));
        }
    });
    return result;
}

double StackRenderer::computeMinIntrinsicWidth(double height) {
    return getIntrinsicDimension([height](RenderBox& child) { return child.getMinIntrinsicWidth(height); });
}

double StackRenderer::computeMaxIntrinsicWidth(double height) {
    return getIntrinsicDimension([height](RenderBox& child) { return child.getMaxIntrinsicWidth(height); });
}

double StackRenderer::computeMinIntrinsicHeight(double width) {
    return getIntrinsicDimension([width](RenderBox& child) { return child.getMinIntrinsicHeight(width); });
}

double StackRenderer::computeMaxIntrinsicHeight(double width) {
    return getIntrinsicDimension([width](RenderBox& child) { return child.getMaxIntrinsicHeight(width); });
}

void StackRenderer::paint(PaintContext& context, const Offset& offset) {
    // Painted before the clip is pushed, so the clip applies to the children alone.
    context.paintBox(*this, offset);
    const bool clips = m_clipBehavior != Clip::none && m_hasVisualOverflow;
    if (clips) {
        context.pushClip(Rect::fromSize(size(), offset), {}, m_clipBehavior);
    }
    visitChildren([&](RenderBox& child) { paintChild(context, child, offset + child.offset()); });
    if (clips) {
        context.popClip();
    }
}

std::optional<Rect> StackRenderer::describeApproximatePaintClip(const RenderBox&) const {
    if (m_clipBehavior != Clip::none && m_hasVisualOverflow) {
        // This rectangle is in the stack's own coordinates, so it takes no offset, unlike the clip
        // in paint.
        return Rect::fromSize(size());
    }
    return std::nullopt;
}

} // namespace vyn
