/*
 * Connects a data source to the shared wedge reader: start registers it as a listener and triggers
 * a scan, onZebraData turns each payload into rows, and stop, dispose and the destructor each
 * unregister it. Those three ask for the existing reader, so that ending a source does not create
 * one.
 */
#include "datasources/zebra/zebra_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr ZebraModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ZebraModel>(QStringLiteral("zebra.Model"), parent, element);
}

ZebraModel::~ZebraModel() {
    if (ZebraReader* reader = ZebraReader::existing())
        reader->removeListener(this);
}

std::optional<bool> ZebraModel::autoexecute() const {
    return DataSourceModel::autoexecute().value_or(true);
}

QCoro::Task<bool> ZebraModel::start(StartArgs) {
    ZebraReader& reader = ZebraReader::instance();
    reader.registerListener(this);
    // The task is not awaited: start reports true whether or not the command gets through, and
    // sendCommand logs a failure itself.
    reader.sendCommand(QStringLiteral("com.symbol.datawedge.api.SOFT_SCAN_TRIGGER"),
                       QStringLiteral("START_SCANNING"));
    co_return true;
}

QCoro::Task<bool> ZebraModel::stop() {
    // Keeps the model alive across the await below, even if its last other owner lets go
    // meanwhile.
    const auto self = shared_from_this();
    if (ZebraReader* reader = ZebraReader::existing())
        reader->removeListener(this);
    co_await DataSourceModel::stop();
    co_return true;
}

void ZebraModel::dispose() {
    if (ZebraReader* reader = ZebraReader::existing())
        reader->removeListener(this);
    DataSourceModel::dispose();
}

void ZebraModel::onZebraData(const BarcodePayload& barcodes) {
    // A disabled source stays registered but ignores its scans.
    if (!enabled() || barcodes.isEmpty())
        return;
    Data rows;
    // A missing type becomes empty text, and a wedge scan's type 0 becomes "0". Surrounding blanks
    // are cut from the barcode column but stay in display.
    for (const Barcode& barcode : barcodes)
        rows.add(Value::map({
            {QStringLiteral("type"),
             Value(barcode.type ? QString::number(*barcode.type) : QString(QLatin1String("")))},
            {QStringLiteral("format"), Value(barcode.format)},
            {QStringLiteral("display"), Value(barcode.display)},
            {QStringLiteral("barcode"), Value(barcode.barcode.trimmed())},
        }));
    onSuccess(rows, 200);
}

} // namespace vyn
