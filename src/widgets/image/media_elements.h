#pragma once

namespace vyn {

/// Registers the image, HTML, inline frame, animation and transition models with the element factory;
/// the runtime calls it at start-up.
void registerMediaElements();

} // namespace vyn
