#pragma once

#include "widgets/camera/camera_component.h"

namespace vyn {

/// The device's cameras through the multimedia backend. The preview arrives as pictures from a video
/// sink; pictures are saved to files in the temporary folder.
class MultimediaCameraComponent final : public ICameraComponent {
public:
    QCoro::Task<CameraListing> availableCameras() override;
    std::unique_ptr<ICameraController> createController(const CameraInfo& camera,
                                                        CameraResolution resolution) override;
};

} // namespace vyn
