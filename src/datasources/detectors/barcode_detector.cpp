/*
 * Turns a camera frame or an image file into barcodes, each with a display text and a numeric
 * content type. `detect` gets the reader on the calling thread, runs `scanWith` on a pool of at
 * most two threads and resumes once the watcher signals; `scan` does the same work synchronously.
 * The helpers throw on input they cannot use: `scan` passes that on to its caller, while `detect`
 * logs it and answers none.
 */
#include "datasources/detectors/barcode_detector.h"

#include "datasources/detectors/barcode_reader.h"
#include "helper/log.h"
#include "platform/device_library.h"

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

// Checks the file size, then the pixel count the image reader reports, before `read` spends memory
// on decoding. The result has one byte per pixel, which is what `scanWith` tells the barcode
// reader to expect.
QImage readFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw std::runtime_error(("No image file at " + path).toStdString());
    if (info.size() > BarcodeDetector::kMaxFileBytes)
        throw std::runtime_error(("The image " + path + " is larger than " +
                                  QString::number(BarcodeDetector::kMaxFileBytes) + " bytes")
                                     .toStdString());
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo marked as rotated is read upright.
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

/// The raw bytes' brightness: the first plane of the YUV layouts, all of BGRA.
IBarcodeReader::Picture rawPicture(const InputImage& image) {
    const int width = image.size.width();
    const int height = image.size.height();
    if (width <= 0 || height <= 0 || image.planes.isEmpty())
        throw std::runtime_error("The camera image has no size or no planes");
    if (qint64(width) * height > BarcodeDetector::kMaxPixels)
        throw std::runtime_error("The camera image has too many pixels");
    const bool bgra = image.format == InputImageFormat::bgra8888;
    // A stride of 0 or less falls back to packed rows: a width of 640 gives 2560 bytes for BGRA
    // and 640 otherwise.
    const int rowStride =
        image.planes.front().bytesPerRow > 0 ? image.planes.front().bytesPerRow : width * (bgra ? 4 : 1);
    // Rows may be padded but not shorter than their pixels, and all of them must lie within the
    // bytes: 640 by 480 at a stride of 640 needs 307200. The product is taken in 64 bits so that
    // it cannot overflow an int.
    if (rowStride < width * (bgra ? 4 : 1) || qint64(rowStride) * height > image.bytes.size())
        throw std::runtime_error("The camera image holds fewer bytes than its size needs");
    // The picture only points into `image.bytes`, so the image must outlive the read.
    return {reinterpret_cast<const uchar*>(image.bytes.constData()), width, height, rowStride, bgra};
}

/// The reader of the device library, loaded on the first call; throws when it cannot be loaded.
const IBarcodeReader& loadedReader() {
    IDeviceLibrary* library = DeviceLibrary::get();
    if (!library)
        throw std::runtime_error("The barcode reader could not be loaded");
    return library->barcodeReader();
}

// What a worker hands back: the barcodes, or the exception's text in `failure`, so that errors
// cross the thread as plain values.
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
    // Blocks until the scans already handed to the pool have ended.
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
    return scanWith(loadedReader(), image, formats);
}

BarcodePayload BarcodeDetector::scanWith(const IBarcodeReader& reader, const InputImage& image,
                                         const QList<BarcodeFormats>& formats) {
    BarcodePayload barcodes;
    if (image.filePath) {
        // `grey` must stay a named local while the reader works, because the picture points into
        // its pixels. Its real line length is passed since QImage pads lines to four bytes: a
        // width of 5 takes 8.
        const QImage grey = readFile(*image.filePath);
        barcodes = reader.read({grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()), false},
                               formats);
    } else {
        barcodes = reader.read(rawPicture(image), formats);
    }
    for (Barcode& barcode : barcodes) {
        barcode.display = barcode.barcode;
        barcode.type = contentType(barcode.barcode, barcode.format);
    }
    return barcodes;
}

QCoro::Task<std::optional<BarcodePayload>> BarcodeDetector::detect(DetectableImage image,
                                                                   QList<BarcodeFormats> formats) {
    // Shared ownership keeps the image alive while the coroutine is suspended and the worker reads
    // it.
    const std::shared_ptr<const InputImage> input = image.image();
    if (!input)
        co_return std::nullopt;
    Log::debug(QStringLiteral("Processing image ") + QString::number(++m_processed), kDetectorCaller);
    // The reader's library is loaded here, on the user-interface thread, before the worker reads.
    const IBarcodeReader* reader = nullptr;
    try {
        reader = &loadedReader();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kDetectorCaller);
        co_return std::nullopt;
    }
    // The lambda captures its own share of the image and a copy of the formats, so the worker does
    // not depend on this coroutine's frame.
    QFuture<Outcome> work = QtConcurrent::run(m_pool.get(), [reader, input, formats] {
        try {
            return Outcome{scanWith(*reader, *input, formats), std::nullopt};
        } catch (const std::exception& e) {
            return Outcome{{}, QString::fromUtf8(e.what())};
        }
    });
    // The outcome always arrives from the event loop, never inside the call that asked, however fast the
    // scan was: an image handed over meanwhile finds the detector busy.
    QFutureWatcher<Outcome> watcher;
    watcher.setFuture(work);
    co_await qCoro(&watcher, &QFutureWatcher<Outcome>::finished);
    // The watcher has signalled the end by now, so `result()` does not block the event loop.
    const Outcome outcome = work.result();
    if (outcome.failure) {
        Log::exception(*outcome.failure, kDetectorCaller);
        co_return std::nullopt;
    }
    // Finding nothing is answered like a failure but without a log line, so a payload that is
    // returned holds at least one barcode.
    if (outcome.barcodes.isEmpty())
        co_return std::nullopt;
    for (const Barcode& barcode : outcome.barcodes)
        Log::debug(QStringLiteral("Found barcode ") + barcode.format + QLatin1Char(' ') + barcode.barcode,
                   kDetectorCaller);
    co_return outcome.barcodes;
}

} // namespace vyn
