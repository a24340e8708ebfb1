#pragma once

#include "datasources/detectors/detector_model.h"

namespace vyn {

/// The platform's face detector. None is available in this program: no image yields a face.
class BiometricsDetector final {
public:
    static QCoro::Task<std::optional<Data>> detect(DetectableImage image);
};

/// The face-detector element: meant to find faces in the images it is handed.
class BiometricsDetectorModel final : public DetectorModel {
public:
    using DetectorModel::DetectorModel;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

protected:
    QCoro::Task<std::optional<Data>> runDetector(DetectableImage image) override;
    QString failureMessage() const override;
};

} // namespace vyn
