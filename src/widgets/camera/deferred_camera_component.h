#pragma once

#include "widgets/camera/camera_component.h"

namespace vyn {

/// The device's cameras through the device library, which it loads when first asked for the cameras:
/// without the library the device has none.
std::unique_ptr<ICameraComponent> deferredCameraComponent();

} // namespace vyn
