#pragma once

#include "layout/layout_model.h"
#include "layout/render_box.h"

#include <memory>
#include <optional>

namespace vyn {

/// The parent data of every child of a flex, stack or wrap renderer.
struct BoxData : ParentData {
    /// The child's model, the source of its size rules; not owned, it outlives the render tree.
    const ILayoutModel* model = nullptr;
    /// The flex factor and fit of the current layout, written by the flex renderer.
    std::optional<int> flex;
    std::optional<FlexFit> fit;
    /// Index of the run that holds the child, written by the wrap renderer.
    int runIndex = 0;

    /// Distances from the edges of a stack; any of them makes the child a positioned child of a stack.
    std::optional<double> top() const { return m_distances ? m_distances->top : std::nullopt; }
    std::optional<double> right() const { return m_distances ? m_distances->right : std::nullopt; }
    std::optional<double> bottom() const { return m_distances ? m_distances->bottom : std::nullopt; }
    std::optional<double> left() const { return m_distances ? m_distances->left : std::nullopt; }
    bool isPositioned() const { return m_distances != nullptr; }
    /// Sets the four distances (none given makes the child not positioned); answers whether any changed.
    bool setDistances(std::optional<double> top, std::optional<double> right, std::optional<double> bottom,
                      std::optional<double> left);

private:
    struct Distances final {
        std::optional<double> top;
        std::optional<double> right;
        std::optional<double> bottom;
        std::optional<double> left;
    };
    /// Kept only for a positioned child: the children of most box renderers are not.
    std::unique_ptr<Distances> m_distances;
};

/// Carries a child view's model and offsets into the child's BoxData.
struct LayoutBoxChildData {
    LayoutBoxChildData(const ILayoutModel* model = nullptr, std::optional<double> top = std::nullopt,
                       std::optional<double> right = std::nullopt,
                       std::optional<double> bottom = std::nullopt, std::optional<double> left = std::nullopt)
        : model(model)
        , top(top)
        , right(right)
        , bottom(bottom)
        , left(left) {}

    const ILayoutModel* model = nullptr;
    std::optional<double> top;
    std::optional<double> right;
    std::optional<double> bottom;
    std::optional<double> left;

    /// Copies the model and each offset that differs into `child`'s BoxData and, when anything changed,
    /// marks the child's parent for layout. Parent data of another kind is left untouched. Answers
    /// whether anything changed.
    bool applyParentData(RenderBox& child) const;
};

/// Base of the three box renderers: a child list whose children carry BoxData.
class BoxRenderer : public RenderContainerBox {
public:
    using RenderContainerBox::addChild;
    /// Appends `child` and applies `data` to it.
    template <class T> T& addChild(std::unique_ptr<T> child, const LayoutBoxChildData& data) {
        T& ref = addChild(std::move(child));
        data.applyParentData(ref);
        return ref;
    }
    bool isBoxRenderer() const override { return true; }
    static BoxData& boxData(const RenderBox& child) { return static_cast<BoxData&>(*child.parentData()); }

protected:
    void setupParentData(RenderBox& child) override;
};

} // namespace vyn
