// The device library's barcode reader and MQTT client calls: the libraries behind them are mapped only
// when the program first scans a picture or makes an MQTT source.

#define ZX_USE_UTF8
#include "platform/device_module.h"

#include "datasources/detectors/barcode_reader.h"
#include "datasources/mqtt/mqtt_client_calls.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <vector>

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

// A picture larger than this is read again at a third of its size, and so on, as the library would.
constexpr int kDownscaleThreshold = 500;
constexpr int kDownscaleFactor = 3;

/// A picture made smaller: one byte of brightness per pixel.
struct Layer {
    std::vector<uchar> bytes;
    int width = 0;
    int height = 0;
};

int brightness(const IBarcodeReader::Picture& picture, int x, int y) {
    const uchar* row = picture.bytes + qsizetype(y) * picture.bytesPerRow;
    if (!picture.bgrx)
        return row[x];
    const uchar* pixel = row + qsizetype(x) * 4;
    return (pixel[2] * 299 + pixel[1] * 587 + pixel[0] * 114) / 1000;
}

/// `picture` at a third of its size, each pixel the mean of the nine it stands for.
Layer smaller(const IBarcodeReader::Picture& picture) {
    Layer layer;
    layer.width = picture.width / kDownscaleFactor;
    layer.height = picture.height / kDownscaleFactor;
    layer.bytes.resize(size_t(layer.width) * size_t(layer.height));
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < kDownscaleFactor; ++dy)
                for (int dx = 0; dx < kDownscaleFactor; ++dx)
                    sum += brightness(picture, x * kDownscaleFactor + dx, y * kDownscaleFactor + dy);
            layer.bytes[size_t(y) * size_t(layer.width) + size_t(x)] =
                uchar(sum / (kDownscaleFactor * kDownscaleFactor));
        }
    }
    return layer;
}

class ZXingBarcodeReader final : public IBarcodeReader {
public:
    BarcodePayload read(const Picture& picture, const QList<BarcodeFormats>& formats) const override {
        ZXing::DecodeHints hints;
        hints.setFormats(readerFormats(formats));
        // The library's own reading at smaller scales compares a linear code it found at two scales
        // through an assertion that ends the program: each scale is read on its own here instead.
        hints.setTryDownscale(false);
        BarcodePayload barcodes;
        Picture scale = picture;
        Layer layer;
        for (;;) {
            const qsizetype larger = barcodes.size();
            const ZXing::Results results = ZXing::ReadBarcodes(
                ZXing::ImageView(scale.bytes, scale.width, scale.height,
                                 scale.bgrx ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::Lum,
                                 scale.bytesPerRow),
                hints);
            for (const ZXing::Result& result : results) {
                if (!result.isValid())
                    continue;
                Barcode barcode;
                barcode.format = formatName(result.format());
                barcode.barcode = QString::fromStdString(result.text());
                // A code read at a larger scale is read again at a smaller one.
                const bool known =
                    std::any_of(barcodes.cbegin(), barcodes.cbegin() + larger, [&](const Barcode& b) {
                        return b.format == barcode.format && b.barcode == barcode.barcode;
                    });
                if (!known)
                    barcodes.append(barcode);
            }
            if (std::max(scale.width, scale.height) <= kDownscaleThreshold ||
                std::min(scale.width, scale.height) < kDownscaleFactor)
                break;
            layer = smaller(scale);
            scale = Picture{layer.bytes.data(), layer.width, layer.height, layer.width, false};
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
        &MQTTAsync_create,    &MQTTAsync_setCallbacks, &MQTTAsync_connect, &MQTTAsync_isConnected,
        &MQTTAsync_subscribe, &MQTTAsync_unsubscribe,  &MQTTAsync_send,    &MQTTAsync_disconnect,
        &MQTTAsync_destroy,   &MQTTAsync_freeMessage,  &MQTTAsync_free,
    };
    return calls;
}

} // namespace vyn::devices
