#pragma once

namespace vyn {

/// Registers the text, span and icon models with the element factory; the runtime calls it at start-up.
void registerTextElements();

} // namespace vyn
