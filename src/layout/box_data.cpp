/*
 * Moves a child's model and edge distances into its parent data, and asks for a new layout only
 * when a value really differs.
 */
#include "layout/box_data.h"

namespace vyn {

bool LayoutBoxChildData::applyParentData(RenderBox& child) const {
    auto* data = dynamic_cast<BoxData*>(child.parentData());
    if (!data) {
        return false;
    }
    bool changed = false;
    auto assign = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    assign(data->model, model);
    if (data->setDistances(top, right, bottom, left)) {
        changed = true;
    }
    // The parent does the sizing and placing, so it is marked rather than the child; a detached
    // child is only updated.
    if (changed && child.parent()) {
        child.parent()->markNeedsLayout();
    }
    return changed;
}

bool BoxData::setDistances(std::optional<double> top, std::optional<double> right,
                           std::optional<double> bottom, std::optional<double> left) {
    if (top == this->top() && right == this->right() && bottom == this->bottom() && left == this->left()) {
        return false;
    }
    // A distance of 0 still counts as given. With none, the allocation is dropped, which is what
    // isPositioned tests.
    if (top || right || bottom || left) {
        m_distances = std::make_unique<Distances>(Distances{top, right, bottom, left});
    } else {
        m_distances.reset();
    }
    return true;
}

// Existing BoxData is kept with its values.
void BoxRenderer::setupParentData(RenderBox& child) {
    if (!dynamic_cast<BoxData*>(child.parentData())) {
        setParentData(child, std::make_unique<BoxData>());
    }
}

} // namespace vyn
