/*
 * Passes camera requests on to the component of the device library, which it asks for at the first
 * listing or controller request. Both calls go through component(), which tries once and keeps
 * what it got. Without a real component the listing is empty and carries no error, and no
 * controller is made.
 */
#include "widgets/camera/deferred_camera_component.h"

#include "helper/s.h"
#include "platform/device_library.h"
#include "widgets/camera/camera_model.h"

#include <QDir>

namespace vyn {

namespace {

class DeferredCameraComponent final : public ICameraComponent {
public:
    QCoro::Task<CameraListing> availableCameras() override {
        ICameraComponent* real = component();
        if (!real)
            co_return CameraListing{};
        co_return co_await real->availableCameras();
    }

    std::unique_ptr<ICameraController> createController(const CameraInfo& camera,
                                                        CameraResolution resolution) override {
        ICameraComponent* real = component();
        return real ? real->createController(camera, resolution) : nullptr;
    }

private:
    ICameraComponent* component() {
        // The flag is set before the attempt and stays set if it fails, so a missing library is
        // not looked for again at each call.
        if (!m_tried) {
            m_tried = true;
            if (IDeviceLibrary* library = DeviceLibrary::get())
                m_real = library->createCameraComponent([] {
                    // In the program's own folder, not the shared temporary one: the picture is the user's.
                    return QDir(CameraModel::pictureFolder()).filePath(S::newId() + QStringLiteral(".jpg"));
                });
        }
        return m_real.get();
    }

    bool m_tried = false;
    std::unique_ptr<ICameraComponent> m_real;
};

} // namespace

std::unique_ptr<ICameraComponent> deferredCameraComponent() {
    return std::make_unique<DeferredCameraComponent>();
}

} // namespace vyn
