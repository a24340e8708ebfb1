/*
 * Lists the cameras known to Qt Multimedia and runs one of them through a capture session. The
 * component finds the device by its description and gives it to a controller, whose camera starts
 * in initialize(). Frames reach the sink, are kept as the latest image and are announced through
 * `onPreview`; pictures go to a file, and takePicture() waits for the notice that it was saved.
 * Pausing just ignores new frames, so the camera keeps running and the last image stays.
 */
#include "widgets/camera/multimedia_camera_widget.h"

#include "helper/s.h"
#include "widgets/camera/camera_model.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <chrono>

namespace vyn {

namespace {

/// The longest wait for a camera to start or a picture to be saved.
constexpr std::chrono::milliseconds kCameraWait{10000};

// `cameranotready` also covers a camera that reports no error but did not become active in time.
CameraError cameraErrorOf(const QCamera& camera) {
    // The backend gives no finer codes than these.
    return CameraError{camera.error() == QCamera::CameraError ? QStringLiteral("cameraerror")
                                                              : QStringLiteral("cameranotready"),
                       camera.errorString()};
}

/// One camera with its capture session: the preview goes to a sink, pictures to an image capture.
class MultimediaCameraController final : public ICameraController {
public:
    MultimediaCameraController(const QCameraDevice& device, CameraResolution resolution)
        : m_camera(device) {
        // The format nearest to the preset's size.
        const QSize wanted = resolution == CameraResolution::low ? QSize(352, 288) : QSize(720, 480);
        QCameraFormat best;
        qint64 bestGap = std::numeric_limits<qint64>::max();
        // Nearness is the difference in pixel count, whatever the shape. For 720 by 480, which is
        // 345600 pixels, a 640 by 480 format is 38400 away and a 1280 by 720 one 576000, so the
        // first is chosen. Of equally near formats the earliest stays.
        for (const QCameraFormat& format : device.videoFormats()) {
            const QSize size = format.resolution();
            const qint64 gap =
                std::abs(qint64(size.width()) * size.height() - qint64(wanted.width()) * wanted.height());
            if (gap < bestGap) {
                bestGap = gap;
                best = format;
            }
        }
        // A device that lists no formats leaves `best` null, and the camera keeps its own default.
        if (!best.isNull())
            m_camera.setCameraFormat(best);
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        m_session.setVideoSink(&m_sink);
        // The sink is also the context object, so the connection ends with it. `onPreview` may be
        // empty, as the view clears it before letting the controller go.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink, [this](const QVideoFrame& frame) {
            if (!frame.isValid() || m_paused)
                return;
            m_preview = frame.toImage();
            if (onPreview)
                onPreview();
        });
    }

    QCoro::Task<std::optional<CameraError>> initialize() override {
        m_camera.start();
        // Waits only if the start has neither succeeded nor failed yet; a signal sent before the
        // wait began would be missed. The test that follows asks the camera itself, so an error
        // and an expired wait take the same path.
        if (!m_camera.isActive() && m_camera.error() == QCamera::NoError)
            co_await qCoro(&m_camera, &QCamera::activeChanged, kCameraWait);
        if (!m_camera.isActive())
            co_return cameraErrorOf(m_camera);
        m_initialized = true;
        co_return std::nullopt;
    }
    bool isInitialized() const override { return m_initialized; }
    bool isPreviewPaused() const override { return m_paused; }
    void pausePreview() override { m_paused = true; }
    void resumePreview() override { m_paused = false; }

    QCoro::Task<std::optional<double>> minZoomLevel() override {
        co_return double(m_camera.minimumZoomFactor());
    }
    QCoro::Task<std::optional<double>> maxZoomLevel() override {
        co_return double(m_camera.maximumZoomFactor());
    }
    void setZoomLevel(double zoom) override { m_camera.setZoomFactor(float(zoom)); }
    QCoro::Task<std::optional<CameraError>> setExposurePoint(QPointF) override {
        // The backend meters the whole picture; a point is not supported.
        co_return CameraError{QStringLiteral("setexposurepointfailed"),
                              QStringLiteral("Exposure points are not supported by this camera")};
    }
    QCoro::Task<std::optional<CameraError>> setFocusPoint(QPointF point) override {
        if (!m_camera.supportedFeatures().testFlag(QCamera::Feature::CustomFocusPoint))
            co_return CameraError{QStringLiteral("setfocuspointfailed"),
                                  QStringLiteral("Focus points are not supported by this camera")};
        m_camera.setFocusMode(QCamera::FocusModeAuto);
        m_camera.setCustomFocusPoint(point);
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<CameraPicture>> takePicture(CameraError* error) override {
        const QString name = S::newId() + QStringLiteral(".jpg");
        // In the program's own folder, not the shared temporary one: the picture is the user's.
        const QString path = QDir(CameraModel::pictureFolder()).filePath(name);
        QImageCapture* capture = &m_capture;
        // A negative id means the capture was refused at once, so there is no save to wait for.
        const int id = capture->captureToFile(path);
        if (id < 0) {
            if (error)
                *error = CameraError{QStringLiteral("capturefailed"), capture->errorString()};
            co_return std::nullopt;
        }
        // A failed capture reports no saved image: the wait then ends at its limit.
        std::optional<QString> saved;
        // A notice can belong to another capture, so the ids are compared and other notices are
        // passed over. Each round has its own limit of ten seconds; an empty result means that it
        // ran out.
        while (!saved) {
            const auto next = co_await qCoro(capture, &QImageCapture::imageSaved, kCameraWait);
            if (!next)
                break;
            if (std::get<0>(*next) == id)
                saved = std::get<1>(*next);
        }
        if (!saved) {
            if (error)
                *error = CameraError{QStringLiteral("capturefailed"), capture->errorString()};
            co_return std::nullopt;
        }
        // The path comes from the save notice, not from the request, so it names the file as it
        // was actually written.
        co_return CameraPicture{*saved, QFileInfo(*saved).fileName()};
    }

    // The view asks right after initialize(), when there may be no frame yet; the resolution of
    // the chosen format answers until then.
    QSize previewSize() const override {
        if (!m_preview.isNull())
            return m_preview.size();
        return m_camera.cameraFormat().resolution();
    }
    QImage previewImage() const override { return m_preview; }

private:
    // Members are destroyed in reverse order, so the session goes before the camera, capture and
    // sink it points to. Keep it declared after them.
    QCamera m_camera;
    QImageCapture m_capture;
    QVideoSink m_sink;
    QMediaCaptureSession m_session;
    QImage m_preview;
    bool m_initialized = false;
    bool m_paused = false;
};

} // namespace

QCoro::Task<CameraListing> MultimediaCameraComponent::availableCameras() {
    CameraListing listing;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        CameraInfo info;
        // The description is what createController() later finds the device by, so it must be
        // passed on unchanged.
        info.name = device.description();
        switch (device.position()) {
        case QCameraDevice::FrontFace:
            info.lens = CameraLens::front;
            break;
        case QCameraDevice::BackFace:
            info.lens = CameraLens::back;
            break;
        case QCameraDevice::UnspecifiedPosition:
            info.lens = CameraLens::external;
            break;
        }
        listing.cameras.push_back(info);
    }
    co_return listing;
}

std::unique_ptr<ICameraController> MultimediaCameraComponent::createController(const CameraInfo& camera,
                                                                               CameraResolution resolution) {
    // The devices are listed afresh, so a camera unplugged since the listing gives null, which the
    // view handles by opening nothing.
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (device.description() == camera.name)
            return std::make_unique<MultimediaCameraController>(device, resolution);
    return nullptr;
}

} // namespace vyn
