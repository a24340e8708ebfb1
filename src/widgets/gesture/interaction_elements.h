#pragma once

namespace vyn {

/// Registers the tooltips, popover and its items, link, scroller, gesture, breadcrumb, drag and drop
/// models with the element factory, and lets the URL launcher take the addresses links hand it; the
/// runtime calls it at start-up.
void registerInteractionElements();

} // namespace vyn
