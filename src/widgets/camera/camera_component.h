#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// Which way a camera's lens faces.
enum class CameraLens { front, back, external };

/// One of the device's cameras.
struct CameraInfo {
    QString name;
    CameraLens lens = CameraLens::back;
    /// Clockwise degrees the sensor is turned by.
    int sensorOrientation = 0;
};

/// A failure the camera reports: a code ("permissiondenied", "cameraaccessdenied", ...) and a text.
struct CameraError {
    QString code;
    QString description;
};

/// The answer of asking for the device's cameras: the list (possibly empty), or the error.
struct CameraListing {
    std::vector<CameraInfo> cameras;
    std::optional<CameraError> error;
};

/// The resolution a preview is configured at.
enum class CameraResolution { low, medium };

/// A picture the camera took: the file it wrote (a path, or a "blob:" address) and its name, which
/// may be empty.
struct CameraPicture {
    QString path;
    QString name;
};

/// One camera opened for preview and pictures. Operations that can fail answer the error, or none.
class ICameraController {
public:
    virtual ~ICameraController() = default;

    virtual QCoro::Task<std::optional<CameraError>> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isPreviewPaused() const = 0;
    virtual void pausePreview() = 0;
    virtual void resumePreview() = 0;

    virtual QCoro::Task<std::optional<double>> minZoomLevel() = 0;
    virtual QCoro::Task<std::optional<double>> maxZoomLevel() = 0;
    virtual void setZoomLevel(double zoom) = 0;
    /// `point` runs from 0 to 1 along each axis of the preview.
    virtual QCoro::Task<std::optional<CameraError>> setExposurePoint(QPointF point) = 0;
    virtual QCoro::Task<std::optional<CameraError>> setFocusPoint(QPointF point) = 0;

    /// The picture, or none with `error` set.
    virtual QCoro::Task<std::optional<CameraPicture>> takePicture(CameraError* error = nullptr) = 0;

    /// The preview's size in pixels (empty until initialised) and its width over its height.
    virtual QSize previewSize() const = 0;
    double aspectRatio() const {
        const QSize size = previewSize();
        return size.height() > 0 ? double(size.width()) / size.height() : 1;
    }
    /// The latest preview picture (null until the first one).
    virtual QImage previewImage() const = 0;
    /// Called when a new preview picture arrived.
    std::function<void()> onPreview;
};

/// The device's cameras. The program installs the real component at start-up; tests install a fake.
/// Until something is installed there is none, and the device has no cameras.
class ICameraComponent {
public:
    virtual ~ICameraComponent() = default;
    virtual QCoro::Task<CameraListing> availableCameras() = 0;
    virtual std::unique_ptr<ICameraController> createController(const CameraInfo& camera,
                                                                CameraResolution resolution) = 0;

    static ICameraComponent& instance();
    /// Installs `component` (null restores the empty one); the caller keeps ownership.
    static void setInstance(ICameraComponent* component);
};

} // namespace vyn
