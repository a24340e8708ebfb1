#pragma once

namespace vyn {

/// Registers the form, field, input, button and choice models with the element factory; the runtime calls it
/// at start-up.
void registerFormElements();

} // namespace vyn
