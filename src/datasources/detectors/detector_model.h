#pragma once

#include "datasources/datasource/data_source_model.h"
#include "datasources/detectors/detectable_image.h"

namespace vyn {

class IntegerObservable;

/// Which camera input a detector takes: snapshots, live frames, or both.
enum class DetectorSources { image, stream, any };

/// The base of the detectors: a source that looks at the images its file picker or camera hands it,
/// one at a time, and publishes what it finds. It counts the images it takes in (`count`) and the
/// detections it published (`detected`).
class DetectorModel : public DataSourceModel, public IDetectable {
public:
    using DataSourceModel::DataSourceModel;

    void deserialize(const XmlElement& element) override;

    /// Drops `image` while a detection runs; otherwise runs one and publishes its rows, or reports that
    /// nothing was found (unless `quiet`).
    QCoro::Task<> detect(DetectableImage image, bool quiet) override;
    /// Publishes `rows` (nothing while the source is disabled).
    QCoro::Task<> onDetected(Data rows);
    /// Reports that the detection found nothing.
    QCoro::Task<> onDetectionFailed(Data rows);

    DetectorSources source() const { return m_source; }
    qint64 count() const;
    qint64 detected() const;

protected:
    /// The rows of what the detector finds in `image`, or none.
    virtual QCoro::Task<std::optional<Data>> runDetector(DetectableImage image) = 0;
    /// The message of a detection that found nothing.
    virtual QString failureMessage() const = 0;

private:
    /// The one row of a detection that found nothing: its "message".
    Data failureRows() const;
    void bump(std::shared_ptr<IntegerObservable>& counter, const QString& property);

    DetectorSources m_source = DetectorSources::any;
    std::shared_ptr<IntegerObservable> m_count;
    std::shared_ptr<IntegerObservable> m_detected;
};

} // namespace vyn
