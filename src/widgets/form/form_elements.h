#pragma once

namespace vyn {

/// Registers the form, field, input and button models with the element factory; the runtime calls it
/// at start-up.
void registerFormElements();

} // namespace vyn
