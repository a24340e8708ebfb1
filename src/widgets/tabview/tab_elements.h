#pragma once

namespace vyn {

/// Registers the tab view with the element factory.
void registerTabElements();

} // namespace vyn
