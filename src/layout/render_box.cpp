/*
 * Implements the layout tree's shared machinery: laying nodes out, caching their measurements,
 * hit-testing, painting and linking children to parents. A layout stores the constraints, drops
 * old measurements and hands over to `performLayout`, which reaches the children through the same
 * entry point. One counter shared by all trees stamps layouts and changes, and comparing stamps
 * tells `relayout` which subtrees may stay. Changes to the children mark the path up to the root,
 * so a later relayout from there finds its way down. The proxy and container nodes own their
 * children and go through the adopt and drop steps here.
 */
#include "layout/render_box.h"

#include <cmath>
#include <utility>

namespace vyn {

// Sums the offsets up to the root, so it is meaningful once the ancestors have been laid out. A
// node at (5, 5) in a parent at (10, 20) gives (15, 25) if that parent is the root's child and the
// root is at zero.
Offset RenderBox::globalOffset() const {
    Offset result;
    for (const RenderBox* node = this; node; node = node->parent()) {
        result = result + node->offset();
    }
    return result;
}

void RenderBox::layout(const BoxConstraints& constraints) {
    if (s_relayout && keepsLayout(constraints)) {
        return;
    }
    m_laidOutAt = ++s_layouts;
    // The change stamp equals this layout's own stamp, so the node does not count as changed after
    // its layout, while descendants laid out earlier now carry older stamps.
    if (!m_hasConstraints || !(constraints == m_constraints)) {
        m_changedAt = m_laidOutAt;
    }
    // Stored before `performLayout`, which reads them through `constraints()`.
    m_constraints = constraints;
    m_hasConstraints = true;
    clearCaches();
    performLayout();
    // Cleared last, so a mark this node receives during its own `performLayout`, for example by
    // adopting a child, does not survive it.
    m_needsLayout = false;
}

void RenderBox::relayout(const BoxConstraints& constraints) {
    // Restores the previous value on every way out, exceptions included; a nested `relayout`
    // therefore leaves the outer one's mode on.
    struct Relayout {
        bool outer = std::exchange(s_relayout, true);
        ~Relayout() { s_relayout = outer; }
    } running;
    layout(constraints);
}

bool RenderBox::keepsLayout(const BoxConstraints& constraints) const {
    if (m_needsLayout || !m_hasSize || !m_hasConstraints || !(constraints == m_constraints) ||
        m_changedAt > m_laidOutAt) {
        return false;
    }
    // Equal constraints are not enough, since an ancestor's may have changed. If the root was laid
    // out at 1 and this node at 2, new root constraints at 3 make 3 > 2, and this node is laid out
    // again.
    for (const RenderBox* node = m_parent; node; node = node->m_parent) {
        if (node->m_changedAt > m_laidOutAt) {
            return false;
        }
    }
    return true;
}

void RenderBox::markNeedsLayout() {
    // The climb does not stop at a node already marked: a measurement may have refilled its cache
    // since then.
    for (RenderBox* node = this; node; node = node->parent()) {
        node->clearCaches();
        node->m_needsLayout = true;
    }
}

void RenderBox::clearCaches() {
    if (m_measured) {
        m_measured->intrinsic.clear();
        m_measured->dry.clear();
    }
}

Size RenderBox::getDryLayout(const BoxConstraints& constraints) {
    if (m_measured) {
        for (const auto& [c, s] : m_measured->dry) {
            if (c == constraints) {
                return s;
            }
        }
    }
    const Size result = computeDryLayout(constraints);
    // Stored under the exact constraints; each different set asked for adds an entry until the
    // caches are cleared.
    measured().dry.emplace_back(constraints, result);
    return result;
}

RenderBox::Measurements& RenderBox::measured() {
    if (!m_measured)
        m_measured = std::make_unique<Measurements>();
    return *m_measured;
}

double RenderBox::cachedIntrinsic(Intrinsic kind, double argument) {
    // NaN compares as neither less nor greater than any number, so as a map key it would match an
    // entry stored for another argument. Such requests are computed each time.
    const bool cacheable = !std::isnan(argument);
    if (cacheable && m_measured) {
        if (auto it = m_measured->intrinsic.find({kind, argument}); it != m_measured->intrinsic.end()) {
            return it->second;
        }
    }
    double result = 0;
    switch (kind) {
    case Intrinsic::minWidth:
        result = computeMinIntrinsicWidth(argument);
        break;
    case Intrinsic::maxWidth:
        result = computeMaxIntrinsicWidth(argument);
        break;
    case Intrinsic::minHeight:
        result = computeMinIntrinsicHeight(argument);
        break;
    case Intrinsic::maxHeight:
        result = computeMaxIntrinsicHeight(argument);
        break;
    }
    if (cacheable) {
        measured().intrinsic[{kind, argument}] = result;
    }
    return result;
}

double RenderBox::getMinIntrinsicWidth(double height) {
    return cachedIntrinsic(Intrinsic::minWidth, height);
}

double RenderBox::getMaxIntrinsicWidth(double height) {
    return cachedIntrinsic(Intrinsic::maxWidth, height);
}

double RenderBox::getMinIntrinsicHeight(double width) {
    return cachedIntrinsic(Intrinsic::minHeight, width);
}

double RenderBox::getMaxIntrinsicHeight(double width) {
    return cachedIntrinsic(Intrinsic::maxHeight, width);
}

// A position outside this node's size ends the search, even where a child reaches beyond it. The
// node adds itself after its children, which gives the deepest-first order, and `hitTestSelf` is
// asked only when no child was hit.
bool RenderBox::hitTest(HitTestResult& result, const Offset& position) {
    if (!m_size.contains(position)) {
        return false;
    }
    if (hitTestChildren(result, position) || hitTestSelf(position)) {
        result.add(this, position);
        return true;
    }
    return false;
}

void RenderBox::paint(PaintContext& context, const Offset& offset) {
    context.paintBox(*this, offset);
    visitChildren([&](RenderBox& child) { paintChild(context, child, offset + child.offset()); });
}

std::optional<Rect> RenderBox::describeApproximatePaintClip(const RenderBox&) const {
    return std::nullopt;
}

// A node type that holds children must override this, or painting will not reach them.
void RenderBox::visitChildren(const std::function<void(RenderBox&)>&) const {}

void RenderBox::setSize(const Size& size) {
    m_size = size;
    m_hasSize = true;
}

void RenderBox::adoptChild(RenderBox& child) {
    child.m_parent = this;
    // A stamp newer than any layout so far keeps the child and its descendants from reusing a
    // layout made under another parent, even with equal constraints.
    child.m_changedAt = ++s_layouts;
    setupParentData(child);
    markNeedsLayout();
}

// The caller must still own the child here. Its size and constraints stay, but the parent's data
// is destroyed.
void RenderBox::dropChild(RenderBox& child) {
    child.m_parent = nullptr;
    child.m_offset = {};
    child.m_parentData.reset();
    markNeedsLayout();
}

void RenderBox::paintChild(PaintContext& context, RenderBox& child, const Offset& offset) {
    child.paint(context, offset);
}

bool RenderBox::hitTestChild(HitTestResult& result, RenderBox& child, const Offset& position) {
    return child.hitTest(result, position - child.offset());
}

RenderProxyBox::RenderProxyBox(std::unique_ptr<RenderBox> child) {
    // During construction a subclass's `setupParentData` is not reached yet, so a child passed in
    // here gets none from such an override.
    setChild(std::move(child));
}

void RenderProxyBox::setChild(std::unique_ptr<RenderBox> child) {
    if (m_child) {
        // Dropping comes before the assignment below, which destroys the old child.
        dropChild(*m_child);
    }
    m_child = std::move(child);
    if (m_child) {
        adoptChild(*m_child);
    }
}

std::unique_ptr<RenderBox> RenderProxyBox::takeChild() {
    if (m_child) {
        dropChild(*m_child);
    }
    return std::move(m_child);
}

void RenderProxyBox::visitChildren(const std::function<void(RenderBox&)>& visitor) const {
    if (m_child) {
        visitor(*m_child);
    }
}

void RenderProxyBox::performLayout() {
    if (m_child) {
        // No offset is set: a new child starts at zero and `dropChild` resets a used one.
        m_child->layout(constraints());
        setSize(m_child->size());
    } else {
        setSize(constraints().smallest());
    }
}

Size RenderProxyBox::computeDryLayout(const BoxConstraints& constraints) {
    return m_child ? m_child->getDryLayout(constraints) : constraints.smallest();
}

double RenderProxyBox::computeMinIntrinsicWidth(double height) {
    return m_child ? m_child->getMinIntrinsicWidth(height) : 0;
}

double RenderProxyBox::computeMaxIntrinsicWidth(double height) {
    return m_child ? m_child->getMaxIntrinsicWidth(height) : 0;
}

double RenderProxyBox::computeMinIntrinsicHeight(double width) {
    return m_child ? m_child->getMinIntrinsicHeight(width) : 0;
}

double RenderProxyBox::computeMaxIntrinsicHeight(double width) {
    return m_child ? m_child->getMaxIntrinsicHeight(width) : 0;
}

std::optional<double> RenderProxyBox::computeDistanceToActualBaseline() const {
    if (!m_child) {
        return std::nullopt;
    }
    if (auto baseline = m_child->getDistanceToBaseline()) {
        // A subclass may place the child away from the origin, so its offset counts.
        return *baseline + m_child->offset().dy;
    }
    return std::nullopt;
}

bool RenderProxyBox::hitTestChildren(HitTestResult& result, const Offset& position) {
    return m_child && hitTestChild(result, *m_child, position);
}

void RenderContainerBox::insertChild(std::size_t index, std::unique_ptr<RenderBox> child) {
    if (!child) {
        return;
    }
    // An index past the end appends: 9 with three children becomes 3.
    index = std::min(index, m_children.size());
    RenderBox& ref = *child;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    adoptChild(ref);
}

std::unique_ptr<RenderBox> RenderContainerBox::removeChild(const RenderBox& child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == &child) {
            // Ownership is taken before the erase, which would otherwise destroy the child. A node
            // that is not a child here leaves the tree unmarked and gives null.
            std::unique_ptr<RenderBox> taken = std::move(*it);
            m_children.erase(it);
            dropChild(*taken);
            return taken;
        }
    }
    return nullptr;
}

void RenderContainerBox::visitChildren(const std::function<void(RenderBox&)>& visitor) const {
    // The visitor must not add or remove children of this node, as that would invalidate the
    // iteration.
    for (const auto& child : m_children) {
        visitor(*child);
    }
}

bool RenderContainerBox::hitTestChildren(HitTestResult& result, const Offset& position) {
    // Goes from the topmost child down and stops at the first hit, so siblings underneath are not
    // added.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if (hitTestChild(result, **it, position)) {
            return true;
        }
    }
    return false;
}

} // namespace vyn
