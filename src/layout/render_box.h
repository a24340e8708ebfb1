#pragma once

#include "layout/box_constraints.h"
#include "layout/geometry.h"
#include "layout/layout_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

class RenderBox;

/// What a parent keeps on each child beyond where it placed it (which every node carries itself);
/// parents that keep nothing more give their children none.
struct ParentData {
    virtual ~ParentData() = default;
};

/// One node hit by a pointer, with the position in that node's own coordinates.
struct HitTestEntry {
    RenderBox* target = nullptr;
    Offset localPosition;
};

/// The nodes under a pointer, deepest first.
class HitTestResult {
public:
    void add(RenderBox* target, const Offset& local) { m_path.push_back({target, local}); }
    const std::vector<HitTestEntry>& path() const { return m_path; }
    bool isEmpty() const { return m_path.empty(); }
    /// The deepest node hit, or none.
    RenderBox* first() const { return m_path.empty() ? nullptr : m_path.front().target; }

private:
    std::vector<HitTestEntry> m_path;
};

/// Receives a laid-out tree in paint order. Every node is announced before its children, later siblings
/// after earlier ones (so they paint over them); clips and opacity layers bracket the nodes they cover.
class PaintContext {
public:
    virtual ~PaintContext() = default;
    virtual void paintBox(const RenderBox& box, const Offset& offset) = 0;
    /// A clip to `rect` (in the coordinates of the offsets handed to paintBox) with rounded corners.
    virtual void pushClip(const Rect& rect, const BorderRadius& radius, Clip clip) = 0;
    virtual void popClip() = 0;
    /// Everything until the matching pop is drawn at `alpha` (0 to 1).
    virtual void pushOpacity(double alpha) = 0;
    virtual void popOpacity() = 0;
};

/// A node of the layout tree, laid out with box constraints. A parent owns its children; a child
/// knows its parent and carries the parent's data on it. Layout is top-down: `layout` always lays the
/// node and its whole subtree out again; `relayout` lays out again only what may have changed (a child's
/// percentages may depend on the constraints of any ancestor, so a subtree keeps its layout only while
/// those stay as they were too); `needsLayout` tells the frame driver whether anything changed since the
/// last layout.
class RenderBox {
public:
    RenderBox() = default;
    RenderBox(const RenderBox&) = delete;
    RenderBox& operator=(const RenderBox&) = delete;
    virtual ~RenderBox() = default;

    RenderBox* parent() const { return m_parent; }
    ParentData* parentData() const { return m_parentData.get(); }
    /// The offset the parent placed this node at, relative to the parent's origin (zero without a
    /// parent).
    Offset offset() const { return m_offset; }
    /// This node's origin in the coordinates of the root.
    Offset globalOffset() const;

    /// Lays the node out with `constraints`; they become its current constraints.
    void layout(const BoxConstraints& constraints);
    /// Lays the node out with `constraints` as `layout` does, except that, until it returns, a subtree
    /// that was not marked, whose constraints are those of its last layout and whose ancestors' are
    /// unchanged since then (nor was it moved to another parent) keeps its layout as it is.
    void relayout(const BoxConstraints& constraints);
    bool hasSize() const { return m_hasSize; }
    /// Whether the node has current constraints: it is being laid out or has been.
    bool hasConstraints() const { return m_hasConstraints; }
    /// The constraints of the last layout (unbounded before the first).
    const BoxConstraints& constraints() const { return m_constraints; }
    Size size() const { return m_size; }
    bool needsLayout() const { return m_needsLayout; }
    /// Marks this node and its ancestors for layout and forgets the measurements cached on them.
    void markNeedsLayout();

    /// The size the node would take under `constraints`, without laying anything out.
    Size getDryLayout(const BoxConstraints& constraints);
    double getMinIntrinsicWidth(double height);
    double getMaxIntrinsicWidth(double height);
    double getMinIntrinsicHeight(double width);
    double getMaxIntrinsicHeight(double width);
    /// Distance from the top of the node to its first text baseline at the last layout, if it has one.
    std::optional<double> getDistanceToBaseline() const { return computeDistanceToActualBaseline(); }

    /// Adds the nodes under `position` (in this node's coordinates) to `result`, deepest first.
    virtual bool hitTest(HitTestResult& result, const Offset& position);
    /// Announces this node and its subtree to `context`, with this node's origin at `offset`.
    virtual void paint(PaintContext& context, const Offset& offset);
    /// The clip this node applies to `child` when it paints, in this node's coordinates, if any.
    virtual std::optional<Rect> describeApproximatePaintClip(const RenderBox& child) const;

    virtual void visitChildren(const std::function<void(RenderBox&)>& visitor) const;
    /// True for the boundary at which views build their content from the incoming constraints.
    virtual bool isLayoutBuilder() const { return false; }
    /// True for the flex, stack and wrap renderers of boxes.
    virtual bool isBoxRenderer() const { return false; }

protected:
    /// Lays the children out and sets the size; `constraints()` holds the constraints being laid out with.
    virtual void performLayout() = 0;
    virtual Size computeDryLayout(const BoxConstraints& constraints) { return constraints.smallest(); }
    virtual double computeMinIntrinsicWidth(double) { return 0; }
    virtual double computeMaxIntrinsicWidth(double) { return 0; }
    virtual double computeMinIntrinsicHeight(double) { return 0; }
    virtual double computeMaxIntrinsicHeight(double) { return 0; }
    virtual std::optional<double> computeDistanceToActualBaseline() const { return std::nullopt; }
    virtual bool hitTestChildren(HitTestResult&, const Offset&) { return false; }
    virtual bool hitTestSelf(const Offset&) { return false; }
    /// Gives a newly adopted child the parent data this node keeps on it (none by default).
    virtual void setupParentData(RenderBox&) {}

    void setSize(const Size& size);
    void adoptChild(RenderBox& child);
    void dropChild(RenderBox& child);
    static void setParentData(RenderBox& child, std::unique_ptr<ParentData> data) {
        child.m_parentData = std::move(data);
    }
    /// Places `child` at `offset` in this node's coordinates.
    static void setChildOffset(RenderBox& child, const Offset& offset) { child.m_offset = offset; }
    /// Paints `child` with its origin at `offset`.
    static void paintChild(PaintContext& context, RenderBox& child, const Offset& offset);
    /// Hit-tests `child`, placed at its parent-data offset, with `position` in this node's coordinates.
    static bool hitTestChild(HitTestResult& result, RenderBox& child, const Offset& position);

private:
    enum class Intrinsic { minWidth, maxWidth, minHeight, maxHeight };
    double cachedIntrinsic(Intrinsic kind, double argument);
    void clearCaches();
    struct Measurements;
    Measurements& measured();
    /// Whether a `relayout` may leave this node's subtree as it was laid out with `constraints`.
    bool keepsLayout(const BoxConstraints& constraints) const;

    /// Counts the layouts begun, in every tree: the stamps below are taken from it.
    static inline std::uint64_t s_layouts = 0;
    /// Whether a `relayout` is running.
    static inline bool s_relayout = false;

    RenderBox* m_parent = nullptr;
    Offset m_offset;
    std::unique_ptr<ParentData> m_parentData;
    BoxConstraints m_constraints;
    Size m_size;
    bool m_hasSize = false;
    bool m_hasConstraints = false;
    bool m_needsLayout = true;
    /// When this node's last layout began; when its constraints last changed or it came under a
    /// parent (the percentages of the nodes below it may have changed then).
    std::uint64_t m_laidOutAt = 0;
    std::uint64_t m_changedAt = 0;
    /// The measurements asked of this node since its last layout; made when the first one is asked (most
    /// nodes are only laid out, and a page holds several per element).
    struct Measurements final {
        std::map<std::pair<Intrinsic, double>, double> intrinsic;
        std::vector<std::pair<BoxConstraints, Size>> dry;
    };
    std::unique_ptr<Measurements> m_measured;
};

/// A node with at most one child at its origin that, unless a subclass says otherwise, takes its child's
/// size under the same constraints (the smallest size without a child) and passes intrinsic sizes,
/// dry layout and baseline through.
class RenderProxyBox : public RenderBox {
public:
    explicit RenderProxyBox(std::unique_ptr<RenderBox> child = nullptr);
    RenderBox* child() const { return m_child.get(); }
    void setChild(std::unique_ptr<RenderBox> child);
    /// Sets the child and answers it with its own type.
    template <class T> T& emplaceChild(std::unique_ptr<T> child) {
        T& ref = *child;
        setChild(std::move(child));
        return ref;
    }
    std::unique_ptr<RenderBox> takeChild();
    void visitChildren(const std::function<void(RenderBox&)>& visitor) const override;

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
    std::unique_ptr<RenderBox> m_child;
};

/// A node with a list of children; later children paint over earlier ones and are hit first.
class RenderContainerBox : public RenderBox {
public:
    template <class T> T& addChild(std::unique_ptr<T> child) {
        T& ref = *child;
        insertChild(m_children.size(), std::move(child));
        return ref;
    }
    void insertChild(std::size_t index, std::unique_ptr<RenderBox> child);
    std::unique_ptr<RenderBox> removeChild(const RenderBox& child);
    std::size_t childCount() const { return m_children.size(); }
    RenderBox& childAt(std::size_t index) const { return *m_children.at(index); }
    void visitChildren(const std::function<void(RenderBox&)>& visitor) const override;

protected:
    bool hitTestChildren(HitTestResult& result, const Offset& position) override;

private:
    std::vector<std::unique_ptr<RenderBox>> m_children;
};

} // namespace vyn
