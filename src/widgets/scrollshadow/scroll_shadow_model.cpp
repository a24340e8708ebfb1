/*
 * Passes the parent on to the base and adds no state.
 */
#include "widgets/scrollshadow/scroll_shadow_model.h"

namespace vyn {

ScrollShadowModel::ScrollShadowModel(WidgetModel* parent)
    : ViewableWidgetModel(parent) {}

} // namespace vyn
