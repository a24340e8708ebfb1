#define ZX_USE_UTF8
#include "datasources/detectors/barcode_detector.h"

#include "helper/log.h"

#include <ZXing/ReadBarcode.h>

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent>

#include <stdexcept>

namespace vyn {

namespace {

const QString kDetectorCaller = QStringLiteral("barcode.Detector");

ZXing::BarcodeFormats scannerFormats(const QList<BarcodeFormats>& formats) {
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

QImage readFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw std::runtime_error(("No image file at " + path).toStdString());
    if (info.size() > BarcodeDetector::kMaxFileBytes)
        throw std::runtime_error(("The image " + path + " is larger than " +
                                  QString::number(BarcodeDetector::kMaxFileBytes) + " bytes")
                                     .toStdString());
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > BarcodeDetector::kMaxPixels)
        throw std::runtime_error(("The image " + path + " has more than " +
                                  QString::number(BarcodeDetector::kMaxPixels) + " pixels")
                                     .toStdString());
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(
            ("Can't read the image " + path + ": " + reader.errorString()).toStdString());
    return image.convertToFormat(QImage::Format_Grayscale8);
}

/// A view of the raw bytes' brightness: the first plane of the YUV layouts, all of BGRA.
ZXing::ImageView rawView(const InputImage& image) {
    const int width = image.size.width();
    const int height = image.size.height();
    if (width <= 0 || height <= 0 || image.planes.isEmpty())
        throw std::runtime_error("The camera image has no size or no planes");
    if (qint64(width) * height > BarcodeDetector::kMaxPixels)
        throw std::runtime_error("The camera image has too many pixels");
    const bool bgra = image.format == InputImageFormat::bgra8888;
    const int rowStride =
        image.planes.front().bytesPerRow > 0 ? image.planes.front().bytesPerRow : width * (bgra ? 4 : 1);
    if (rowStride < width * (bgra ? 4 : 1) || qint64(rowStride) * height > image.bytes.size())
        throw std::runtime_error("The camera image holds fewer bytes than its size needs");
    return ZXing::ImageView(reinterpret_cast<const uint8_t*>(image.bytes.constData()), width, height,
                            bgra ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::Lum, rowStride);
}

struct Outcome {
    BarcodePayload barcodes;
    std::optional<QString> failure;
};

} // namespace

BarcodeDetector& BarcodeDetector::instance() {
    static BarcodeDetector detector;
    return detector;
}

BarcodeDetector::BarcodeDetector()
    : m_pool(std::make_unique<QThreadPool>()) {
    m_pool->setMaxThreadCount(2);
}

BarcodeDetector::~BarcodeDetector() {
    m_pool->waitForDone();
}

qint64 BarcodeDetector::contentType(const QString& text, const QString& format) {
    const QString upper = text.trimmed().toUpper();
    const auto starts = [&](const char* prefix) { return upper.startsWith(QLatin1String(prefix)); };
    if (starts("BEGIN:VCARD") || starts("MECARD:"))
        return 1;
    if (starts("MAILTO:") || starts("MATMSG:"))
        return 2;
    if (format == QLatin1String("ean13") && (starts("978") || starts("979")))
        return 3;
    if (starts("TEL:"))
        return 4;
    if (format == QLatin1String("ean13") || format == QLatin1String("ean8") ||
        format == QLatin1String("upca") || format == QLatin1String("upce"))
        return 5;
    if (starts("SMSTO:") || starts("SMS:"))
        return 6;
    if (starts("HTTP://") || starts("HTTPS://") || starts("URLTO:"))
        return 8;
    if (starts("WIFI:"))
        return 9;
    if (starts("GEO:"))
        return 10;
    if (starts("BEGIN:VEVENT") || starts("BEGIN:VCALENDAR"))
        return 11;
    if (format == QLatin1String("pdf417") && starts("@") && upper.contains(QLatin1String("ANSI ")))
        return 12;
    return 7;
}

BarcodePayload BarcodeDetector::scan(const InputImage& image, const QList<BarcodeFormats>& formats) {
    ZXing::DecodeHints hints;
    hints.setFormats(scannerFormats(formats));
    ZXing::Results results;
    if (image.filePath) {
        const QImage grey = readFile(*image.filePath);
        results = ZXing::ReadBarcodes(ZXing::ImageView(grey.constBits(), grey.width(), grey.height(),
                                                       ZXing::ImageFormat::Lum, int(grey.bytesPerLine())),
                                      hints);
    } else {
        results = ZXing::ReadBarcodes(rawView(image), hints);
    }
    BarcodePayload barcodes;
    for (const ZXing::Result& result : results) {
        if (!result.isValid())
            continue;
        Barcode barcode;
        barcode.format = formatName(result.format());
        barcode.barcode = QString::fromStdString(result.text());
        barcode.display = barcode.barcode;
        barcode.type = contentType(barcode.barcode, barcode.format);
        barcodes.append(barcode);
    }
    return barcodes;
}

QCoro::Task<std::optional<BarcodePayload>> BarcodeDetector::detect(DetectableImage image,
                                                                   QList<BarcodeFormats> formats) {
    const std::shared_ptr<const InputImage> input = image.image();
    if (!input)
        co_return std::nullopt;
    Log::debug(QStringLiteral("Processing image ") + QString::number(++m_processed), kDetectorCaller);
    QFuture<Outcome> work = QtConcurrent::run(m_pool.get(), [input, formats] {
        try {
            return Outcome{scan(*input, formats), std::nullopt};
        } catch (const std::exception& e) {
            return Outcome{{}, QString::fromUtf8(e.what())};
        }
    });
    // The outcome always arrives from the event loop, never inside the call that asked, however fast the
    // scan was: an image handed over meanwhile finds the detector busy.
    QFutureWatcher<Outcome> watcher;
    watcher.setFuture(work);
    co_await qCoro(&watcher, &QFutureWatcher<Outcome>::finished);
    const Outcome outcome = work.result();
    if (outcome.failure) {
        Log::exception(*outcome.failure, kDetectorCaller);
        co_return std::nullopt;
    }
    if (outcome.barcodes.isEmpty())
        co_return std::nullopt;
    for (const Barcode& barcode : outcome.barcodes)
        Log::debug(QStringLiteral("Found barcode ") + barcode.format + QLatin1Char(' ') + barcode.barcode,
                   kDetectorCaller);
    co_return outcome.barcodes;
}

} // namespace vyn
