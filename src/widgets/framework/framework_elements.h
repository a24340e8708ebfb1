#pragma once

namespace vyn {

/// Registers the layout and page classes with the element factory: boxes, rows, columns, stacks,
/// cards, centres, paddings, positioned elements, headers, footers, scopes, themes and pages. The
/// runtime calls it at start-up next to the other subsystems' registration functions.
void registerFrameworkElements();

} // namespace vyn
