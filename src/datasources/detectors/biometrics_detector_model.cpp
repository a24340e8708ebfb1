/*
 * Provides the face detector's element, whose detection answers none for every image, so each run
 * that DetectorModel starts ends as a detection that found nothing.
 */
#include "datasources/detectors/biometrics_detector_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

QCoro::Task<std::optional<Data>> BiometricsDetector::detect(DetectableImage) {
    co_return std::nullopt;
}

WidgetModel::Ptr BiometricsDetectorModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<BiometricsDetectorModel>(QStringLiteral("biometrics.Model"), parent,
                                                          element);
}

// With none as the answer, a run that is not quiet publishes the failure message below, and a
// quiet one ends silently.
QCoro::Task<std::optional<Data>> BiometricsDetectorModel::runDetector(DetectableImage image) {
    co_return co_await BiometricsDetector::detect(std::move(image));
}

QString BiometricsDetectorModel::failureMessage() const {
    return QStringLiteral("Biometrics detector ") + id() +
           QStringLiteral(" failed to detect any faces in the supplied image");
}

} // namespace vyn
