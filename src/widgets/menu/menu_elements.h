#pragma once

namespace vyn {

/// Registers the tile menu and its tiles with the element factory.
void registerMenuElements();

} // namespace vyn
