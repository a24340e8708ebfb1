#pragma once

#include "datasources/detectors/detector_model.h"
#include "datasources/zebra/barcode.h"

namespace vyn {

class BooleanObservable;

/// The BARCODE element: finds the barcodes of its formats in the images it is handed.
class BarcodeDetectorModel final : public DetectorModel {
public:
    using DetectorModel::DetectorModel;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;

    /// The formats to look for; empty: every format.
    const QList<BarcodeFormats>& formats() const { return m_formats; }
    bool tryharder() const;
    bool invert() const;

    /// The `format` attribute's list: known names in any case, each once, in first-seen order.
    static QList<BarcodeFormats> parseFormats(const QString& text);
    /// One row per barcode: "barcode", "display", "format", "type".
    static Data rowsOf(const BarcodePayload& barcodes);

protected:
    QCoro::Task<std::optional<Data>> runDetector(DetectableImage image) override;
    QString failureMessage() const override;

private:
    QList<BarcodeFormats> m_formats;
    std::shared_ptr<BooleanObservable> m_tryharder;
    std::shared_ptr<BooleanObservable> m_invert;
};

} // namespace vyn
