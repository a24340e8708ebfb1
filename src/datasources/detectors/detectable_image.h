#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace vyn {

/// How the bytes of a raw camera image are laid out.
enum class InputImageFormat { nv21, yv12, yuv_420_888, yuv420, bgra8888 };

/// One plane of a raw image: its row length in bytes, and its height and width when known.
struct InputImagePlane {
    int bytesPerRow = 0;
    std::optional<int> height;
    std::optional<int> width;
};

/// An image as the detectors take it: an image file, or raw camera bytes with their layout.
struct InputImage {
    std::optional<QString> filePath;
    /// Keeps the file at `filePath` while the image is read (a camera's picture is deleted once nothing
    /// holds it).
    std::shared_ptr<const void> fileHold;
    /// The raw planes, joined in plane order.
    QByteArray bytes;
    QSize size;
    /// Clockwise degrees: 0, 90, 180 or 270.
    int rotation = 0;
    InputImageFormat format = InputImageFormat::nv21;
    QList<InputImagePlane> planes;
};

/// A frame of a live camera stream, as the camera hands it over.
struct CameraFrame {
    struct Plane {
        QByteArray bytes;
        int bytesPerRow = 0;
        std::optional<int> height;
        std::optional<int> width;
    };
    int width = 0;
    int height = 0;
    /// The platform's code of the pixel format.
    int formatRaw = 0;
    QList<Plane> planes;
};

/// What a detector needs to know of the camera that took a frame.
struct CameraDescription {
    /// Clockwise degrees the sensor is turned by.
    int sensorOrientation = 0;
};

/// The image handed to a detector: it holds one input image, or none.
class DetectableImage {
public:
    // The platform's codes of the raw pixel formats a camera delivers.
    static constexpr int kNv21 = 17;
    static constexpr int kYuv420888 = 35;
    static constexpr int kYv12 = 842094169;
    static constexpr int kBgra8888 = 1111970369;

    DetectableImage() = default;

    /// The image in the file at `path`; `hold`, when given, keeps the file until the image is read.
    static DetectableImage fromFilePath(const QString& path, std::shared_ptr<const void> hold = {});
    /// A live camera frame: its planes joined in order, the rotation of the camera's sensor (0, 90, 180
    /// or 270; anything else 0) and the pixel format of the frame's code (NV21 when it is unknown).
    static DetectableImage fromCamera(const CameraFrame& frame, const CameraDescription& camera);
    /// RGBA bytes of a snapshot held only in memory: an image without content.
    static DetectableImage fromRgba(const QByteArray& rgba);

    const std::shared_ptr<const InputImage>& image() const { return m_image; }
    bool hasContent() const { return m_image != nullptr; }

private:
    std::shared_ptr<const InputImage> m_image;
};

/// What a detector source offers the file picker and the camera.
class IDetectable {
public:
    virtual ~IDetectable() = default;
    /// Looks for something in `image` and publishes what it finds; with `quiet`, finding nothing is no
    /// failure. Finishes when the detection has.
    virtual QCoro::Task<> detect(DetectableImage image, bool quiet) = 0;
};

} // namespace vyn
