#pragma once

namespace vyn {

/// Registers the list and its items with the element factory.
void registerListElements();

} // namespace vyn
