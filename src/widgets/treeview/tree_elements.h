#pragma once

namespace vyn {

/// Registers the tree and its nodes with the element factory.
void registerTreeElements();

} // namespace vyn
