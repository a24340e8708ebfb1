/*
 * Keeps the camera component in use as a plain pointer it does not own, and answers with a
 * component that lists no cameras while that pointer is null.
 */
#include "widgets/camera/camera_component.h"

namespace vyn {

namespace {

/// A device without cameras.
class NoCameras final : public ICameraComponent {
public:
    QCoro::Task<CameraListing> availableCameras() override { co_return CameraListing{}; }
    std::unique_ptr<ICameraController> createController(const CameraInfo&, CameraResolution) override {
        return nullptr;
    }
};

ICameraComponent* g_camera = nullptr;

} // namespace

ICameraComponent& ICameraComponent::instance() {
    // Static, so the returned reference outlives the call.
    static NoCameras none;
    return g_camera ? *g_camera : none;
}

void ICameraComponent::setInstance(ICameraComponent* component) {
    g_camera = component;
}

} // namespace vyn
