/*
 * Scans images for barcodes and turns the codes found into data source rows. Deserializing sets
 * the list of formats; each run then passes the image and that list to the shared BarcodeDetector
 * and converts its answer with rowsOf. Counting, the busy state and publishing are left to
 * DetectorModel, which calls runDetector.
 */
#include "datasources/detectors/barcode_detector_model.h"

#include "datasources/detectors/barcode_detector.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr BarcodeDetectorModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<BarcodeDetectorModel>(QStringLiteral("barcode.Model"), parent, element);
}

void BarcodeDetectorModel::deserialize(const XmlElement& element) {
    DetectorModel::deserialize(element);
    const pugi::xml_node node = element.node();
    m_formats = parseFormats(Xml::get(node, QStringLiteral("format")).value_or(QString()));
    setAttribute(m_tryharder, QStringLiteral("tryharder"), Xml::get(node, QStringLiteral("tryharder")));
    setAttribute(m_invert, QStringLiteral("invert"), Xml::get(node, QStringLiteral("invert")));
}

// Unknown names are dropped silently, so "x, y, x" with only x known gives one entry. A list
// without a single known name ends up empty, just like a missing attribute, and empty means every
// format.
QList<BarcodeFormats> BarcodeDetectorModel::parseFormats(const QString& text) {
    QList<BarcodeFormats> formats;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const std::optional<BarcodeFormats> format = BarcodeFormatNames::find(item.trimmed());
        if (format && !formats.contains(*format))
            formats.append(*format);
    }
    return formats;
}

// Only a value that is a boolean false turns this off; a missing attribute or a value of another
// kind counts as true.
bool BarcodeDetectorModel::tryharder() const {
    const Value v = m_tryharder ? m_tryharder->get() : Value();
    return v.isBool() ? v.toBool() : true;
}

bool BarcodeDetectorModel::invert() const {
    const Value v = m_invert ? m_invert->get() : Value();
    return v.isBool() ? v.toBool() : true;
}

// A code without a content type gets an empty text there, so every row has the same four fields;
// type 7 becomes the text "7".
Data BarcodeDetectorModel::rowsOf(const BarcodePayload& barcodes) {
    Data rows;
    for (const Barcode& barcode : barcodes)
        rows.add(Value::map({
            {QStringLiteral("barcode"), Value(barcode.barcode)},
            {QStringLiteral("display"), Value(barcode.display)},
            {QStringLiteral("format"), Value(barcode.format)},
            {QStringLiteral("type"),
             Value(barcode.type ? QString::number(*barcode.type) : QString(QLatin1String("")))},
        }));
    return rows;
}

QCoro::Task<std::optional<Data>> BarcodeDetectorModel::runDetector(DetectableImage image) {
    // Each detector scans with its own formats.
    const std::optional<BarcodePayload> barcodes =
        co_await BarcodeDetector::instance().detect(image, m_formats);
    // No payload must stay no rows: DetectorModel::detect takes even an empty set of rows for a
    // detection.
    if (!barcodes)
        co_return std::nullopt;
    co_return rowsOf(*barcodes);
}

QString BarcodeDetectorModel::failureMessage() const {
    return QStringLiteral("Barcode detector ") + id() +
           QStringLiteral(" failed to detect any barcodes in the supplied image");
}

} // namespace vyn
