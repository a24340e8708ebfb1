/*
 * Stores a sizing rule and a placing rule on each child and runs them at layout. The add methods
 * express their arguments as such rules and meet in `add`. Layout settles the stack's size without
 * asking the children, then lays out and places each one against it; dry layout shares that size
 * calculation.
 */
#include "layout/overlay_stack.h"

#include <cmath>

namespace vyn {

RenderOverlayStack::RenderOverlayStack(std::optional<Size> fixedSize)
    : m_fixedSize(fixedSize) {}

void RenderOverlayStack::setupParentData(RenderBox& child) {
    if (!dynamic_cast<Slot*>(child.parentData()))
        setParentData(child, std::make_unique<Slot>());
}

void RenderOverlayStack::add(std::unique_ptr<RenderBox> child, ConstraintsRule constraints,
                             OffsetRule offset) {
    // `addChild` dereferences its argument before `insertChild` tests it, so null has to stop
    // here.
    if (!child)
        return;
    RenderBox& added = addChild(std::move(child));
    // Adoption inside `addChild` has already run `setupParentData`, which is what makes this cast
    // valid.
    auto* slot = static_cast<Slot*>(added.parentData());
    slot->constraintsRule = std::move(constraints);
    slot->offsetRule = std::move(offset);
}

void RenderOverlayStack::addFill(std::unique_ptr<RenderBox> child) {
    add(
        std::move(child), [](const Size& stack) { return BoxConstraints::tight(stack); },
        [](const Size&, const Size&) { return Offset{}; });
}

void RenderOverlayStack::addPlaced(std::unique_ptr<RenderBox> child, ConstraintsRule constraints,
                                   OffsetRule offset) {
    add(std::move(child), std::move(constraints), std::move(offset));
}

void RenderOverlayStack::addAt(std::unique_ptr<RenderBox> child, const Rect& rect) {
    // Negative sides become 0 (a width of -5 gives 0), while left and top are taken as they are.
    const Size size{std::max(0.0, rect.width), std::max(0.0, rect.height)};
    const Offset at{rect.left, rect.top};
    add(
        std::move(child), [size](const Size&) { return BoxConstraints::tight(size); },
        [at](const Size&, const Size&) { return at; });
}

Size RenderOverlayStack::sizeFor(const BoxConstraints& constraints) const {
    if (m_fixedSize)
        return *m_fixedSize;
    const Size biggest = constraints.biggest();
    // Each side is decided separately: a maximum width of 800 with an unbounded height and a
    // minimum height of 100 gives 800 x 100.
    return {std::isfinite(biggest.width) ? biggest.width : constraints.minWidth,
            std::isfinite(biggest.height) ? biggest.height : constraints.minHeight};
}

void RenderOverlayStack::performLayout() {
    const Size size = sizeFor(constraints());
    setSize(size);
    visitChildren([&](RenderBox& child) {
        auto* slot = static_cast<Slot*>(child.parentData());
        // A child added through the inherited `addChild` or `insertChild` has a slot with empty
        // rules, so it fills the stack at its origin.
        child.layout(slot->constraintsRule ? slot->constraintsRule(size) : BoxConstraints::tight(size));
        setChildOffset(child, slot->offsetRule ? slot->offsetRule(size, child.size()) : Offset{});
    });
}

Size RenderOverlayStack::computeDryLayout(const BoxConstraints& constraints) {
    return sizeFor(constraints);
}

} // namespace vyn
