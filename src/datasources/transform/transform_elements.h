#pragma once

namespace vyn {

/// Registers the transform classes with the element factory (filter, sort, distinct, eval, format,
/// calc, pivot and the image transforms). The runtime calls it at start-up next to the other
/// subsystems' registration functions.
void registerTransformElements();

} // namespace vyn
