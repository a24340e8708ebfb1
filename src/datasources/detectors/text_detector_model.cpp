/*
 * Provides the text recogniser's element, whose detection answers none for every image and logs an
 * exception when the image has content.
 */
#include "datasources/detectors/text_detector_model.h"

#include "helper/log.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

QCoro::Task<std::optional<Data>> TextDetector::detect(DetectableImage image) {
    // An image without content, such as one from DetectableImage::fromRgba, leaves no log entry.
    if (image.hasContent())
        Log::exception(QStringLiteral("Text recognition is not available on this platform"),
                       QStringLiteral("ocr.Detector"));
    co_return std::nullopt;
}

WidgetModel::Ptr TextDetectorModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TextDetectorModel>(QStringLiteral("ocr.Model"), parent, element);
}

// As the answer is none, DetectorModel::detect goes on to report failureMessage() unless the run
// is quiet.
QCoro::Task<std::optional<Data>> TextDetectorModel::runDetector(DetectableImage image) {
    co_return co_await TextDetector::detect(std::move(image));
}

QString TextDetectorModel::failureMessage() const {
    return QStringLiteral("Text detector ") + id() +
           QStringLiteral(" failed to detect any text in the supplied image");
}

} // namespace vyn
