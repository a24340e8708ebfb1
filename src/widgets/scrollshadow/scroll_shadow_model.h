#pragma once

#include "widgets/viewable/viewable_widget_model.h"

namespace vyn {

/// The shadow overlay a grid lays over its content when its "scrollshadows" is true: made anew at every
/// build of the grid, with the grid as parent. Nothing sets its edges, so it shows nothing.
class ScrollShadowModel final : public ViewableWidgetModel {
public:
    explicit ScrollShadowModel(WidgetModel* parent);

    bool left() const { return false; }
    bool right() const { return false; }
};

} // namespace vyn
