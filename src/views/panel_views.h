#pragma once

namespace vyn {

/// Registers the elements and views of the page panels: in-page windows, edge drawers and split views.
void registerPanelViews();

} // namespace vyn
