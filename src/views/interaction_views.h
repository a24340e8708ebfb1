#pragma once

namespace vyn {

/// Registers the views of the tooltips, popover, link, scroller, scroll shadows, gesture, breadcrumb,
/// drag and drop models, and wraps the view of every element that carries an overlay tooltip in the
/// tooltip's view. The runtime calls it at start-up next to the element registrations.
void registerInteractionViews();

} // namespace vyn
