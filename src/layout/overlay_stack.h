#pragma once

#include "layout/render_box.h"

#include <functional>
#include <optional>

namespace vyn {

/// A stack of layers for views that place their children themselves (a page with its windows, a
/// window frame, a page with its drawers). Each child carries its own rule: a filling child is laid out
/// at exactly the stack's size at its origin; a placed child gets the constraints its rule gives for
/// the stack's size and then the offset its rule gives once its own size is known, so a child can be
/// placed by what its layout decided. The stack is as large as the incoming constraints allow (their
/// smallest size where a side is unbounded), or a fixed size whatever they allow. Children may lie
/// partly or wholly outside it; later children paint over earlier ones and are hit first.
class RenderOverlayStack final : public RenderContainerBox {
public:
    using ConstraintsRule = std::function<BoxConstraints(const Size& stack)>;
    using OffsetRule = std::function<Offset(const Size& stack, const Size& child)>;

    explicit RenderOverlayStack(std::optional<Size> fixedSize = std::nullopt);

    /// A layer over the whole stack.
    void addFill(std::unique_ptr<RenderBox> child);
    /// A child laid out by `constraints` and placed at what `offset` answers after its layout.
    void addPlaced(std::unique_ptr<RenderBox> child, ConstraintsRule constraints, OffsetRule offset);
    /// A child of exactly `rect`'s size at its top-left corner.
    void addAt(std::unique_ptr<RenderBox> child, const Rect& rect);

protected:
    void setupParentData(RenderBox& child) override;
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;

private:
    struct Slot : ParentData {
        ConstraintsRule constraintsRule;
        OffsetRule offsetRule;
    };
    void add(std::unique_ptr<RenderBox> child, ConstraintsRule constraints, OffsetRule offset);
    Size sizeFor(const BoxConstraints& constraints) const;

    std::optional<Size> m_fixedSize;
};

} // namespace vyn
