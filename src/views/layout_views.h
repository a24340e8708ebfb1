#pragma once

namespace vyn {

/// Registers the views of the layout and page models with the view factory: boxes, rows, columns,
/// stacks, cards, centres, headers, footers, paddings, positioned elements, scopes, themes, pages and
/// the busy indicator, whose element (BUSY) it registers with the element factory too, since model and
/// view live together. The runtime calls it at start-up next to the element registrations.
void registerLayoutViews();

} // namespace vyn
