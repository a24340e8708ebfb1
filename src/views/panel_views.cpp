/*
 * Registers modals, drawers and split views, in that order, by calling each group's own function.
 */
#include "views/panel_views.h"

#include "widgets/drawer/drawer_view.h"
#include "widgets/modal/modal_view.h"
#include "widgets/splitview/split_view.h"

namespace vyn {

void registerPanelViews() {
    registerModalViews();
    registerDrawerViews();
    registerSplitViews();
}

} // namespace vyn
