/*
 * Builds the images that detectors take, from a file path or a camera frame. Each factory fills a
 * fresh InputImage and then stores it as a pointer to const, so copies of a DetectableImage share
 * one unchanging image.
 */
#include "datasources/detectors/detectable_image.h"

namespace vyn {

DetectableImage DetectableImage::fromFilePath(const QString& path, std::shared_ptr<const void> hold) {
    auto image = std::make_shared<InputImage>();
    image->filePath = path;
    image->fileHold = std::move(hold);
    DetectableImage detectable;
    detectable.m_image = std::move(image);
    return detectable;
}

DetectableImage DetectableImage::fromCamera(const CameraFrame& frame, const CameraDescription& camera) {
    auto image = std::make_shared<InputImage>();
    // The planes are joined without separators; the row length and height kept for each are what
    // tells where one ends in the joined bytes.
    for (const CameraFrame::Plane& plane : frame.planes) {
        image->bytes.append(plane.bytes);
        image->planes.append(InputImagePlane{plane.bytesPerRow, plane.height, plane.width});
    }
    image->size = QSize(frame.width, frame.height);
    const int orientation = camera.sensorOrientation;
    // Only quarter turns pass: 270 stays 270, while 45 or -90 becomes 0.
    image->rotation = (orientation == 90 || orientation == 180 || orientation == 270) ? orientation : 0;
    switch (frame.formatRaw) {
    case kYv12:
        image->format = InputImageFormat::yv12;
        break;
    case kYuv420888:
        image->format = InputImageFormat::yuv_420_888;
        break;
    case kBgra8888:
        image->format = InputImageFormat::bgra8888;
        break;
    default:
        image->format = InputImageFormat::nv21;
        break;
    }
    DetectableImage detectable;
    detectable.m_image = std::move(image);
    return detectable;
}

// The default image holds no InputImage, so hasContent() is false for it.
DetectableImage DetectableImage::fromRgba(const QByteArray&) {
    return {};
}

} // namespace vyn
