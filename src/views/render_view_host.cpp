/*
 * Stands in a parent's render tree for a view and passes layout, measuring, hit testing and
 * painting on to that view's root node. Both pointers are borrowed, set together on construction
 * and cleared together by release(). After that the host stays usable as an empty box: the
 * smallest size allowed, intrinsic sizes of 0, no baseline and no hits.
 */
#include "views/render_view_host.h"

#include "widgets/widget/widget_view.h"

namespace vyn {

RenderViewHost::RenderViewHost(WidgetView& view)
    : m_view(&view) {
    m_child = view.rootNode();
    adoptChild(*m_child);
}

RenderViewHost::~RenderViewHost() {
    if (m_view) {
        // release() clears m_view, so the pointer is saved first; the view is told once its node
        // is already dropped.
        WidgetView* view = m_view;
        release();
        view->hostGone(this);
    }
}

void RenderViewHost::release() {
    if (m_child) {
        dropChild(*m_child);
    }
    m_child = nullptr;
    m_view = nullptr;
}

void RenderViewHost::visitChildren(const std::function<void(RenderBox&)>& visitor) const {
    if (m_child) {
        visitor(*m_child);
    }
}

void RenderViewHost::paint(PaintContext& context, const Offset& offset) {
    // A context of another kind gives null here, and the subtree is painted without announcing the
    // view.
    auto* views = m_view ? dynamic_cast<ViewPaintContext*>(&context) : nullptr;
    // A refused view returns before leaveView, so enter and leave stay paired only for views that
    // are walked.
    if (views && !views->enterView(*m_view, offset, size())) {
        return;
    }
    RenderBox::paint(context, offset);
    if (views) {
        views->leaveView(*m_view);
    }
}

void RenderViewHost::performLayout() {
    if (m_child) {
        m_child->layout(constraints());
        // Constrained again, so that the host keeps within its own limits whatever size the child
        // took.
        setSize(constraints().constrain(m_child->size()));
    } else {
        setSize(constraints().smallest());
    }
}

Size RenderViewHost::computeDryLayout(const BoxConstraints& constraints) {
    return m_child ? m_child->getDryLayout(constraints) : constraints.smallest();
}

double RenderViewHost::computeMinIntrinsicWidth(double height) {
    return m_child ? m_child->getMinIntrinsicWidth(height) : 0;
}

double RenderViewHost::computeMaxIntrinsicWidth(double height) {
    return m_child ? m_child->getMaxIntrinsicWidth(height) : 0;
}

double RenderViewHost::computeMinIntrinsicHeight(double width) {
    return m_child ? m_child->getMinIntrinsicHeight(width) : 0;
}

double RenderViewHost::computeMaxIntrinsicHeight(double width) {
    return m_child ? m_child->getMaxIntrinsicHeight(width) : 0;
}

std::optional<double> RenderViewHost::computeDistanceToActualBaseline() const {
    return m_child ? m_child->getDistanceToBaseline() : std::nullopt;
}

bool RenderViewHost::hitTestChildren(HitTestResult& result, const Offset& position) {
    return m_child && hitTestChild(result, *m_child, position);
}

} // namespace vyn
