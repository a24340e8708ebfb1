#pragma once

#include "datasources/detectors/detector_model.h"

namespace vyn {

/// The platform's text recogniser. None is available in this program: every image with content is
/// a failure (logged), and nothing is recognised.
class TextDetector final {
public:
    static QCoro::Task<std::optional<Data>> detect(DetectableImage image);
};

/// The OCR element: meant to recognise text in the images it is handed.
class TextDetectorModel final : public DetectorModel {
public:
    using DetectorModel::DetectorModel;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

protected:
    QCoro::Task<std::optional<Data>> runDetector(DetectableImage image) override;
    QString failureMessage() const override;
};

} // namespace vyn
