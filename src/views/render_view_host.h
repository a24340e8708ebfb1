#pragma once

#include "layout/render_box.h"

namespace vyn {

class WidgetView;

/// The place of a view in its parent's render tree. The parent's build makes one host per child view
/// and puts it where the child goes (under a box renderer it carries the child's parent data); the host
/// shows the view's own top node without owning it, so a parent can rebuild its render tree while its
/// child views keep theirs. Layout, dry layout, intrinsic sizes, baseline, hit testing and painting are
/// the view's. A host and its view forget each other when either goes away.
class RenderViewHost final : public RenderBox {
public:
    explicit RenderViewHost(WidgetView& view);
    ~RenderViewHost() override;

    WidgetView* view() const { return m_view; }
    RenderBox* child() const { return m_child; }

    void visitChildren(const std::function<void(RenderBox&)>& visitor) const override;
    void paint(PaintContext& context, const Offset& offset) override;

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    std::optional<double> computeDistanceToActualBaseline() const override;
    bool hitTestChildren(HitTestResult& result, const Offset& position) override;

private:
    friend class WidgetView;
    /// Lets go of the view's node (the view moved to another host or is going away).
    void release();

    WidgetView* m_view = nullptr;
    RenderBox* m_child = nullptr;
};

/// A paint pass that wants to know where each view lies: the host announces its view around the view's
/// own subtree.
class ViewPaintContext : public PaintContext {
public:
    /// Whether the pass walks the view's own subtree; a view it passes over is not left either.
    virtual bool enterView(WidgetView& view, const Offset& offset, const Size& size) = 0;
    virtual void leaveView(WidgetView& view) = 0;
};

} // namespace vyn
