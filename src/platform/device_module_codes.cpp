// The device library's barcode reader and MQTT client calls: the libraries behind them are mapped only
// when the program first scans a picture or makes an MQTT source.

#define ZX_USE_UTF8
#include "platform/device_module.h"

#include "datasources/detectors/barcode_reader.h"
#include "datasources/mqtt/mqtt_client_calls.h"

#include <ZXing/ReadBarcode.h>

namespace vyn::devices {

namespace {

ZXing::BarcodeFormats readerFormats(const QList<BarcodeFormats>& formats) {
    ZXing::BarcodeFormats wanted;
    for (BarcodeFormats format : formats) {
        switch (format) {
        case BarcodeFormats::aztec:
            wanted |= ZXing::BarcodeFormat::Aztec;
            break;
        case BarcodeFormats::code39:
            wanted |= ZXing::BarcodeFormat::Code39;
            break;
        case BarcodeFormats::code93:
            wanted |= ZXing::BarcodeFormat::Code93;
            break;
        case BarcodeFormats::codabar:
            wanted |= ZXing::BarcodeFormat::Codabar;
            break;
        case BarcodeFormats::code128:
            wanted |= ZXing::BarcodeFormat::Code128;
            break;
        case BarcodeFormats::datamatrix:
            wanted |= ZXing::BarcodeFormat::DataMatrix;
            break;
        case BarcodeFormats::ean8:
            wanted |= ZXing::BarcodeFormat::EAN8;
            break;
        case BarcodeFormats::ean13:
            wanted |= ZXing::BarcodeFormat::EAN13;
            break;
        case BarcodeFormats::itf:
            wanted |= ZXing::BarcodeFormat::ITF;
            break;
        case BarcodeFormats::pdf417:
            wanted |= ZXing::BarcodeFormat::PDF417;
            break;
        case BarcodeFormats::qrcode:
            wanted |= ZXing::BarcodeFormat::QRCode;
            break;
        case BarcodeFormats::upca:
            wanted |= ZXing::BarcodeFormat::UPCA;
            break;
        case BarcodeFormats::upce:
            wanted |= ZXing::BarcodeFormat::UPCE;
            break;
        case BarcodeFormats::unknown:
        case BarcodeFormats::ondl:
            break;
        }
    }
    return wanted.empty() ? ZXing::BarcodeFormats(ZXing::BarcodeFormat::Any) : wanted;
}

QString formatName(ZXing::BarcodeFormat format) {
    switch (format) {
    case ZXing::BarcodeFormat::Aztec:
        return QStringLiteral("aztec");
    case ZXing::BarcodeFormat::Codabar:
        return QStringLiteral("codabar");
    case ZXing::BarcodeFormat::Code39:
        return QStringLiteral("code39");
    case ZXing::BarcodeFormat::Code93:
        return QStringLiteral("code93");
    case ZXing::BarcodeFormat::Code128:
        return QStringLiteral("code128");
    case ZXing::BarcodeFormat::DataMatrix:
        return QStringLiteral("dataMatrix");
    case ZXing::BarcodeFormat::EAN8:
        return QStringLiteral("ean8");
    case ZXing::BarcodeFormat::EAN13:
        return QStringLiteral("ean13");
    case ZXing::BarcodeFormat::ITF:
        return QStringLiteral("itf");
    case ZXing::BarcodeFormat::PDF417:
        return QStringLiteral("pdf417");
    case ZXing::BarcodeFormat::QRCode:
        return QStringLiteral("qrCode");
    case ZXing::BarcodeFormat::UPCA:
        return QStringLiteral("upca");
    case ZXing::BarcodeFormat::UPCE:
        return QStringLiteral("upce");
    default:
        return QStringLiteral("unknown");
    }
}

class ZXingBarcodeReader final : public IBarcodeReader {
public:
    BarcodePayload read(const Picture& picture, const QList<BarcodeFormats>& formats) const override {
        ZXing::DecodeHints hints;
        hints.setFormats(readerFormats(formats));
        const ZXing::Results results = ZXing::ReadBarcodes(
            ZXing::ImageView(picture.bytes, picture.width, picture.height,
                             picture.bgrx ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::Lum,
                             picture.bytesPerRow),
            hints);
        BarcodePayload barcodes;
        for (const ZXing::Result& result : results) {
            if (!result.isValid())
                continue;
            Barcode barcode;
            barcode.format = formatName(result.format());
            barcode.barcode = QString::fromStdString(result.text());
            barcodes.append(barcode);
        }
        return barcodes;
    }
};

} // namespace

const IBarcodeReader& barcodeReader() {
    static const ZXingBarcodeReader reader;
    return reader;
}

const MqttClientCalls& mqttClientCalls() {
    static const MqttClientCalls calls{
        &MQTTAsync_create,      &MQTTAsync_setCallbacks, &MQTTAsync_connect,    &MQTTAsync_isConnected,
        &MQTTAsync_subscribe,   &MQTTAsync_unsubscribe,  &MQTTAsync_send,       &MQTTAsync_disconnect,
        &MQTTAsync_destroy,     &MQTTAsync_freeMessage,  &MQTTAsync_free,
    };
    return calls;
}

} // namespace vyn::devices
