#pragma once

namespace vyn {

/// Registers the variable, trigger, condition, timer and alarm classes with the element factory.
void registerNonVisualElements();

} // namespace vyn
