#pragma once

namespace vyn {

/// Registers the grid and its items with the element factory.
void registerGridElements();

} // namespace vyn
