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
    assign(data->left, left);
    assign(data->top, top);
    assign(data->right, right);
    assign(data->bottom, bottom);
    if (changed && child.parent()) {
        child.parent()->markNeedsLayout();
    }
    return changed;
}

void BoxRenderer::setupParentData(RenderBox& child) {
    if (!dynamic_cast<BoxData*>(child.parentData())) {
        setParentData(child, std::make_unique<BoxData>());
    }
}

} // namespace vyn
