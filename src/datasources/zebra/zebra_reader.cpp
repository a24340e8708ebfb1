/*
 * Opens two platform channels, sends scanner commands as JSON over one and turns the JSON events
 * of the other into barcodes for the listeners. An event passes from the subscription's callback
 * to onScan, through parseScan, and on to onZebraData. Failures to open a channel or to send a
 * command end in the log, not at the caller.
 */
#include "datasources/zebra/zebra_reader.h"

#include "data/json.h"
#include "helper/log.h"
#include "helper/s.h"
#include "platform/platform_channels.h"

#include <exception>

namespace vyn {

namespace {

/// The JSON text of a command: {"command": ..., "parameter": ...}.
QString commandText(const QString& command, const QString& parameter) {
    return Json::write(Value::map(
        {{QStringLiteral("command"), Value(command)}, {QStringLiteral("parameter"), Value(parameter)}}));
}

} // namespace

const QString ZebraReader::kCommandChannel = QStringLiteral("co.tarnwick.vyn/command");
const QString ZebraReader::kScanChannel = QStringLiteral("co.tarnwick.vyn/scan");

// Constructor and destructor are defined here because the header merely forward-declares the
// channel types, and unique_ptr needs them complete to delete them.
ZebraReader::ZebraReader() = default;
ZebraReader::~ZebraReader() = default;

void ZebraReader::released() {
    // The subscription goes before the channel it listens to.
    m_subscription.reset();
    m_scans.reset();
    m_commands.reset();
}

void ZebraReader::created() {
    try {
        IPlatformChannels& channels = DeviceServices::channels();
        m_commands = channels.methodChannel(kCommandChannel);
        m_scans = channels.eventChannel(kScanChannel);
        // The reader owns the subscription and so its callback; a shared pointer in there would
        // keep the reader alive for ever. weak_from_this works once a shared_ptr owns the object,
        // which is why this is not done in the constructor.
        const std::weak_ptr<ZebraReader> weak = weak_from_this();
        // Errors of the scan stream are of no use to anybody.
        m_subscription = m_scans->listen(
            [weak](const QString& event) {
                if (const auto reader = weak.lock())
                    reader->onScan(event);
            },
            [](const QString&) {});
        // Comes after m_commands is set, as sendCommand fails without an open channel.
        sendCommand(QStringLiteral("com.symbol.datawedge.api.CREATEPROFILE"),
                    QStringLiteral("co.tarnwick.vyn"));
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Zebra Channel Error on Initialize"));
        Log::exception(QString::fromUtf8(e.what()));
    }
}

void ZebraReader::registerListener(IZebraListener* listener) {
    addListener(listener);
}

void ZebraReader::removeListener(IZebraListener* listener) {
    dropListener(listener);
}

QCoro::Task<> ZebraReader::sendCommand(QString command, QString parameter) {
    // Holds the reader, and with it m_commands, until the reply arrives, since callers may drop
    // the task.
    const auto self = shared_from_this();
    const QString argument = commandText(command, parameter);
    std::optional<QString> failure;
    try {
        // Thrown into the catch below, so a closed channel is logged the same way as a failed
        // call.
        if (!m_commands)
            throw std::runtime_error("The command channel is not open");
        co_await m_commands->invokeMethod(QStringLiteral("ZEBRA"), argument);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        Log::error(QStringLiteral("Zebra Wedge Error"));
        Log::exception(*failure);
    }
}

std::optional<Barcode> ZebraReader::parseScan(const QString& event) {
    const std::optional<Value> decoded = Json::parse(event);
    if (!decoded || !decoded->isMap())
        return std::nullopt;
    const ValueMap& fields = decoded->asMap();
    if (fields.isEmpty()) {
        Log::debug(QStringLiteral("Zebra Wedge Payload is null"));
        return std::nullopt;
    }
    Barcode barcode;
    barcode.type = 0;
    barcode.barcode = S::toStr(fields.value(QStringLiteral("barcode"))).value_or(QString(QLatin1String("")));
    barcode.display = barcode.barcode;
    QString label = S::toStr(fields.value(QStringLiteral("format"))).value_or(QString());
    if (label.isEmpty())
        label = QStringLiteral("UNKNOWN");
    // The prefix is matched by case, hence the upper-casing first. "LABEL-TYPE-EAN13" becomes
    // "EAN13", which find matches to "ean13" regardless of case; a label it does not know, or one
    // of blanks alone, ends as "unknown".
    label = label.trimmed().toUpper().remove(QLatin1String("LABEL-TYPE-"));
    barcode.format =
        BarcodeFormatNames::name(BarcodeFormatNames::find(label).value_or(BarcodeFormats::unknown));
    return barcode;
}

void ZebraReader::onScan(const QString& event) {
    // A listener may release the last owner of the reader while it handles the scan.
    const auto self = shared_from_this();
    // Checked before parsing, so an oversized event costs no JSON work; 65536 characters still
    // pass and 65537 do not.
    if (event.size() > kMaxEventLength) {
        Log::warning(QStringLiteral("A wedge scan longer than ") + QString::number(kMaxEventLength) +
                     QStringLiteral(" characters was dropped"));
        return;
    }
    const std::optional<Barcode> barcode = parseScan(event);
    if (!barcode)
        return;
    const BarcodePayload barcodes{*barcode};
    forEachListener([&barcodes](IZebraListener* listener) { listener->onZebraData(barcodes); });
}

} // namespace vyn
