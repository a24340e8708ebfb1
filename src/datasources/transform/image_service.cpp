/*
 * Runs picture operations on a private thread pool: each operation copies its arguments into a
 * job, queues it and returns the future at once. In the worker the data URI is parsed, decoded,
 * handed to the operation's change function and encoded again, and an empty optional stands for
 * failure at any of these stages. The input format travels beside the pixels because it decides
 * the format of the result.
 */
#include "datasources/transform/image_service.h"

#include "helper/s.h"
#include "widgets/widget/outside_picture.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace vyn {

namespace {

// A picture with the lower-case name of the format it was read from; a QImage does not remember
// that, and `encode` needs it.
struct Decoded {
    QImage image;
    QByteArray format;
};

std::optional<Decoded> decode(const QByteArray& bytes, bool applyOrientation) {
    // A picture of a row comes from outside, and what is made of it goes into rows that forms post.
    const std::optional<OutsidePicture::Readable> readable = OutsidePicture::readable(bytes);
    if (!readable)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(readable->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readable->format);
    // With detection on, Qt could pick a decoder from the content; off, only the format named by
    // `OutsidePicture` is tried.
    reader.setAutoDetectImageFormat(false);
    // Has to be set before `read`. Only `resize` asks for it; the other operations work on the
    // pixels as stored, so crop coordinates count from the unturned picture.
    reader.setAutoTransform(applyOrientation);
    const QByteArray format = readable->format.toLower();
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return Decoded{std::move(image), format};
}

/// The format and media type the result is written in.
std::pair<QByteArray, QString> outputFormat(const QByteArray& input) {
    if (input == "jpeg" || input == "jpg")
        return {"jpeg", QStringLiteral("image/jpeg")};
    if (input == "bmp")
        return {"bmp", QStringLiteral("image/bmp")};
    // Writing ICO depends on an installed Qt plugin; without it the result falls through to PNG.
    if (input == "ico" && QImageWriter::supportedImageFormats().contains("ico"))
        return {"ico", QStringLiteral("image/x-icon")};
    return {"png", QStringLiteral("image/png")};
}

std::optional<QString> encode(const QImage& image, const QByteArray& inputFormat) {
    // A null image is how a change function refuses its arguments, as `crop` does for a width of
    // 0.
    if (image.isNull())
        return std::nullopt;
    const auto [format, mime] = outputFormat(inputFormat);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        qWarning().noquote() << "image service: cannot write" << format << writer.errorString();
        return std::nullopt;
    }
    return DataUri::fromBytes(out, mime).toString();
}

using Change = std::function<QImage(const QImage&)>;

/// The whole work of one operation, run in a worker: read the data URI, decode, change, encode.
std::optional<QString> work(const QString& uri, bool applyOrientation, const Change& change) {
    // Failures are caught inside the worker, so the awaiting code gets an empty result instead of
    // an exception rethrown when it reads the future.
    try {
        const std::optional<DataUri> parsed = DataUri::parse(uri);
        if (!parsed)
            return std::nullopt;
        const std::optional<Decoded> decoded = decode(parsed->contentAsBytes(), applyOrientation);
        if (!decoded)
            return std::nullopt;
        return encode(change(decoded->image), decoded->format);
    } catch (const std::exception& e) {
        qWarning().noquote() << "image service:" << e.what();
    } catch (...) {
        qWarning().noquote() << "image service: unknown failure";
    }
    return std::nullopt;
}

QImage greyImage(const QImage& source) {
    // This format gives one 32-bit QRgb per pixel, which the cast of the scan line below relies
    // on, and its colours are not premultiplied by alpha, so the luma comes from the true colours.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 1, so white stays 255; pure red (255, 0, 0) gives 76.245,
            // stored as 76.
            const int luma = int(std::lround(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)));
            const int l = std::clamp(luma, 0, 255);
            line[x] = qRgba(l, l, l, qAlpha(p));
        }
    }
    return image;
}

} // namespace

ImageService::ImageService(int workers)
    : m_pool(std::make_unique<QThreadPool>()) {
    // Zero or a negative count asks for the machine's ideal: on 16 threads that is 16, which the
    // clamp cuts to 4.
    const int wanted = workers > 0 ? workers : QThread::idealThreadCount();
    m_pool->setMaxThreadCount(std::clamp(wanted, 1, 4));
}

ImageService::~ImageService() {
    // Blocks until queued and running jobs are done, so destroying the service takes as long as
    // the work still pending.
    m_pool->waitForDone();
}

int ImageService::workers() const {
    return m_pool->maxThreadCount();
}

QFuture<std::optional<QString>> ImageService::crop(const QString& uri, int x, int y, int width, int height) {
    return QtConcurrent::run(m_pool.get(), [uri, x, y, width, height] {
        return work(uri, false, [=](const QImage& image) {
            if (width < 1 || height < 1)
                return QImage();
            // The start is moved inside the image first, which leaves at least one pixel to the
            // right and below. In an image 100 wide, x 90 with width 30 gives 10 columns, and x
            // 150 becomes 99 with 1 column.
            const int left = std::clamp(x, 0, image.width() - 1);
            const int top = std::clamp(y, 0, image.height() - 1);
            const int w = std::min(width, image.width() - left);
            const int h = std::min(height, image.height() - top);
            return image.copy(left, top, w, h);
        });
    });
}

QFuture<std::optional<QString>> ImageService::flip(const QString& uri, const QString& axis) {
    // The comparison is case-sensitive. Exactly one of the two mirror flags ends up true.
    const bool vertical = axis == QLatin1String("vertical");
    return QtConcurrent::run(m_pool.get(), [uri, vertical] {
        return work(uri, false,
                    [vertical](const QImage& image) { return image.mirrored(!vertical, vertical); });
    });
}

QFuture<std::optional<QString>> ImageService::grey(const QString& uri) {
    return QtConcurrent::run(m_pool.get(), [uri] { return work(uri, false, greyImage); });
}

QFuture<std::optional<QString>> ImageService::resize(const QString& uri, int width, int height) {
    return QtConcurrent::run(m_pool.get(), [uri, width, height] {
        // Orientation is applied while decoding, so width and height refer to the upright picture.
        return work(uri, true, [=](const QImage& image) {
            int w = width;
            int h = height;
            if (w < 1 && h < 1)
                return QImage();
            // At most one side is derived: 400 x 300 with only height 150 gives 150 * 400 / 300 =
            // 200. The division is sound because `decode` rejects null images, and the lower bound
            // of 1 keeps a very thin picture from rounding to an empty side.
            if (w < 1)
                w = std::max(1, int(std::lround(double(h) * image.width() / image.height())));
            if (h < 1)
                h = std::max(1, int(std::lround(double(w) * image.height() / image.width())));
            // Both sides are final here, so the ratio is not enforced again; two given sides may
            // stretch the picture.
            return image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        });
    });
}

} // namespace vyn
