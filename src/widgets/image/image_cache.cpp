/*
 * Turns an image request into a decoded picture: a cache lookup, then one shared fetch per key
 * that reads the bytes by origin, decodes them on a worker, stores the result and calls those who
 * wait. The cache, the table of loads in flight and the decode counter have no lock, so the
 * methods that touch them belong on one thread; readFile and decode, which run on workers, use no
 * member state. A failure travels as an ImageLoad with a null image and an error text. It is not
 * cached, so a later request tries again.
 */
#include "widgets/image/image_cache.h"

#include "datasources/http/http_client.h"
#include "helper/local_files.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/vector_picture.h"
#include "widgets/widget/outside_picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace vyn {

namespace {

/// Reads a plain file of at most the largest encoded size.
std::optional<QByteArray> readFile(const QString& path, QString* error) {
    LocalRead read = LocalFiles::read(path, ImageCache::kMaxEncodedBytes);
    if (read.outcome == LocalRead::Outcome::tooLarge) {
        *error =
            QStringLiteral("picture larger than the limit of %1 bytes").arg(ImageCache::kMaxEncodedBytes);
        return std::nullopt;
    }
    if (!read.ok()) {
        *error = read.error;
        return std::nullopt;
    }
    return std::move(read.bytes);
}

/// The format that the leading bytes of a picture plainly name; empty when they name none.
QByteArray formatNamedBy(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    // RIFF also wraps other kinds of data, such as sound, so the type after the four-byte length,
    // at offset 8, has to say WEBP.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    // A declaration, comments or a doctype may stand before the root, so the tag is sought
    // anywhere in the first 1024 bytes. One that starts later is left to the detection in
    // decodeBitmap.
    const QByteArray head = bytes.left(1024).trimmed();
    if (head.startsWith('<') && head.contains("<svg"))
        return "svg";
    return {};
}

/// A bitmap of `bytes` read in `format` alone.
ImageLoad readBitmap(const QByteArray& bytes, const QByteArray& format) {
    const std::optional<QByteArray> readable = OutsidePicture::bytesFor(bytes, format);
    if (!readable)
        return {nullptr, QStringLiteral("a compressed vector picture is not read")};
    // The reader keeps a pointer to this buffer, so the buffer is declared first and destroyed
    // last.
    QBuffer buffer;
    buffer.setData(*readable);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The size is asked for before the pixels are decoded, so a refused picture costs no bitmap.
    // Both limits count: 8000x5000 is exactly 40 million pixels and passes, while 8000x5001 is
    // refused although its sides are short enough.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > ImageCache::kMaxSide || size.height() > ImageCache::kMaxSide ||
                           qint64(size.width()) * size.height() > ImageCache::kMaxPixels))
        return {nullptr, QStringLiteral("picture of %1x%2 pixels is larger than the limit")
                             .arg(size.width())
                             .arg(size.height())};
    QImage image = reader.read();
    if (image.isNull())
        return {nullptr, reader.errorString()};
    auto loaded = std::make_shared<LoadedImage>();
    // Taken from the decoded image, since the automatic transform may have swapped the sides: a
    // 4000x3000 photo marked as turned by a quarter becomes 3000x4000.
    loaded->size = image.size();
    loaded->bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {loaded, {}};
}

ImageLoad decodeBitmap(const QByteArray& bytes, const QByteArray& named) {
    // Asking every installed format whether it reads the bytes maps all of their libraries: a format
    // the bytes name is tried alone first.
    if (!named.isEmpty()) {
        // A failure here is not final: the bytes may only look like the named format, so detection
        // gets its turn and its error is the one reported.
        ImageLoad load = readBitmap(bytes, named);
        if (load.image)
            return load;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray detected = QImageReader::imageFormat(&buffer);
    if (detected.isEmpty())
        return {nullptr, QStringLiteral("Unsupported image format")};
    return readBitmap(bytes, detected);
}

/// Checks the vector picture's nesting without recursing per level, and reads its natural size.
ImageLoad checkVector(const QByteArray& bytes) {
    if (bytes.size() > ImageCache::kMaxVectorBytes)
        return {nullptr, QStringLiteral("vector picture larger than the limit of %1 bytes")
                             .arg(ImageCache::kMaxVectorBytes)};
    QXmlStreamReader reader(bytes);
    int depth = 0;
    QSize size;
    bool sawRoot = false;
    // The depth is a plain counter, so deep nesting cannot exhaust the stack here. 256 open
    // elements pass, and the start tag of the 257th ends the check.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > ImageCache::kMaxVectorDepth)
                return {nullptr, QStringLiteral("vector picture nested deeper than %1 elements")
                                     .arg(ImageCache::kMaxVectorDepth)};
            if (!sawRoot) {
                sawRoot = true;
                // The name comes without its namespace prefix, so a root written as svg:svg passes
                // too.
                if (reader.name() != QLatin1String("svg"))
                    return {nullptr, QStringLiteral("not a vector picture")};
                const QXmlStreamAttributes attributes = reader.attributes();
                // Only a px unit is taken off; text that still does not parse as a number gives
                // the fallback.
                const auto length = [&attributes](const char* name, double fallback) {
                    QString text = attributes.value(QLatin1String(name)).toString().trimmed();
                    text.remove(QStringLiteral("px"));
                    return S::parseReal(text).value_or(fallback);
                };
                QStringList box = attributes.value(QLatin1String("viewBox"))
                                      .toString()
                                      .simplified()
                                      .split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
                // A viewBox lists left, top, width and height, so the size is in items 2 and 3.
                // With a box of "0 0 24 16" and no width or height attribute the size is 24x16;
                // without a usable box it is 100x100. Fractions are cut off by the conversion to
                // int.
                const double boxWidth = box.size() == 4 ? S::parseReal(box.at(2)).value_or(0) : 0;
                const double boxHeight = box.size() == 4 ? S::parseReal(box.at(3)).value_or(0) : 0;
                size = QSize(int(length("width", boxWidth > 0 ? boxWidth : 100)),
                             int(length("height", boxHeight > 0 ? boxHeight : 100)));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The loop also ends at malformed or cut-off text, so reaching the end is not yet success.
    if (reader.hasError() || !sawRoot)
        return {nullptr, reader.hasError() ? reader.errorString() : QStringLiteral("not a vector picture")};
    auto loaded = std::make_shared<LoadedImage>();
    // What a served picture refers to outside itself (a file on this machine, say) is not drawn.
    loaded->svg = VectorPictures::selfContained(bytes);
    loaded->size = size;
    return {loaded, {}};
}

} // namespace

qint64 LoadedImage::cost() const {
    // The added 1 keeps the cost above zero even for an empty picture. At four bytes a pixel a
    // 1000x1000 bitmap costs 4,000,001, so the default budget of 100,663,296 holds 25 of them.
    return bitmap.sizeInBytes() + svg.size() + 1;
}

ImageCache& ImageCache::instance() {
    static ImageCache cache;
    return cache;
}

namespace {

void endImageWorkers() {
    QThreadPool& workers = ImageCache::instance().workers();
    // Drops the work that is queued but not begun, so that the wait below is only for what is
    // already running.
    workers.clear();
    workers.waitForDone();
}

} // namespace

ImageCache::ImageCache() {
    m_cache.setMaxCost(kDefaultBudget);
    // At most two reads or decodes run at a time, which bounds how many large pictures are being
    // unpacked together.
    m_workers.setMaxThreadCount(2);
    // The cache lives to the end of the process, past the application object and the toolkit's own
    // picture readers, which a decode still running then would use as they go: the decodes end with the
    // application object instead.
    if (QCoreApplication::instance())
        qAddPostRoutine(&endImageWorkers);
}

void ImageCache::clear() {
    m_cache.clear();
    m_decodes = 0;
}

void ImageCache::setBudget(qint64 bytes) {
    // A budget below the present total evicts pictures at once. Those that views still hold stay
    // alive through their shared pointers.
    m_cache.setMaxCost(bytes);
}

std::shared_ptr<const LoadedImage> ImageCache::cached(const ImageRequest& request) {
    // The lookup also marks the picture as recently used. The returned copy of the shared pointer
    // keeps it alive if it is evicted later.
    const auto* entry = m_cache.object(request.key());
    return entry ? *entry : nullptr;
}

void ImageCache::load(const ImageRequest& request, QObject* receiver, Done done) {
    if (auto image = cached(request)) {
        // Here the callback runs before load returns, so the caller must be ready for it when it
        // calls.
        done({image, {}});
        return;
    }
    const QString key = request.key();
    // Asked before the next line, whose subscript creates the entry.
    const bool started = m_inFlight.contains(key);
    // The waiter is queued before the fetch starts, because the task runs at once: a data address
    // that does not parse can fail, and answer its waiters, within this very call.
    m_inFlight[key].push_back({receiver, std::move(done)});
    if (!started)
        fetch(request);
}

ImageLoad ImageCache::decode(const QByteArray& bytes, bool vector) {
    try {
        // Bytes from the web, an asset or a data address have not passed through the limit in
        // readFile, so the size is checked here for every origin.
        if (bytes.size() > kMaxEncodedBytes)
            return {nullptr,
                    QStringLiteral("picture larger than the limit of %1 bytes").arg(kMaxEncodedBytes)};
        // The flag decides and not the content: vector text in a request without it goes to
        // decodeBitmap, where it is named svg and read as a bitmap.
        return vector ? checkVector(bytes) : decodeBitmap(bytes, formatNamedBy(bytes));
    } catch (const std::exception& e) {
        return {nullptr, QString::fromUtf8(e.what())};
    }
}

// Both references point into the frame of fetch, which stays alive while it awaits this task.
QCoro::Task<std::optional<QByteArray>> ImageCache::readBytes(const ImageRequest& request, QString& error) {
    switch (request.origin) {
    case ImageRequest::Origin::web: {
        const HttpResponse response = co_await Http::get(request.address);
        if (response.statusCode != 200 || !response.bytes) {
            error = QStringLiteral("HTTP request failed, statusCode: %1").arg(response.statusCode);
            if (response.statusMessage)
                error += QStringLiteral(", ") + *response.statusMessage;
            co_return std::nullopt;
        }
        co_return response.bytes;
    }
    case ImageRequest::Origin::asset: {
        std::optional<QByteArray> bytes;
        // The key is empty when the address named no asset, and the loader is then not asked.
        if (!request.address.isEmpty())
            bytes = co_await URI::loadAsset(request.address);
        if (!bytes)
            error = QStringLiteral("no asset ") + request.address;
        co_return bytes;
    }
    case ImageRequest::Origin::data: {
        // Base64 spends four characters on three bytes, so 32 MiB takes about 44.7 million
        // characters, with 1024 more for the rest of the address. Checking the text first avoids
        // decoding an oversized one.
        if (request.address.size() > kMaxEncodedBytes * 4 / 3 + 1024) {
            error = QStringLiteral("picture larger than the limit of %1 bytes").arg(kMaxEncodedBytes);
            co_return std::nullopt;
        }
        const std::optional<DataUri> data = DataUri::parse(request.address);
        if (!data) {
            error = QStringLiteral("not a data address");
            co_return std::nullopt;
        }
        co_return data->contentAsBytes();
    }
    case ImageRequest::Origin::file:
    case ImageRequest::Origin::blob: {
        const QString path = request.address;
        QFuture<std::pair<std::optional<QByteArray>, QString>> reading =
            QtConcurrent::run(&m_workers, [path] {
                // The worker fills its own text and returns it with the bytes, so that error is
                // written only after the await, by the coroutine itself.
                QString failure;
                std::optional<QByteArray> bytes = readFile(path, &failure);
                return std::make_pair(bytes, failure);
            });
        const auto read = co_await reading;
        error = read.second;
        co_return read.first;
    }
    }
    co_return std::nullopt;
}

// Takes the request by value: load does not await this task, so a reference could dangle after the
// first suspension.
QCoro::Task<> ImageCache::fetch(ImageRequest request) {
    const QString key = request.key();
    ImageLoad load;
    std::optional<QByteArray> bytes = co_await readBytes(request, load.error);
    if (bytes) {
        // The future is made outside the awaiting expression: temporaries inside a co_await are not
        // kept safely by every compiler.
        const QByteArray encoded = *bytes;
        bytes.reset();
        const bool vector = request.vector;
        QFuture<ImageLoad> decoding =
            QtConcurrent::run(&m_workers, [encoded, vector] { return decode(encoded, vector); });
        load = co_await decoding;
        // Counts failed decodes too, but not loads that failed before they had bytes.
        ++m_decodes;
        // The cache owns the new pointer. It deletes a picture that costs more than the whole
        // budget at once, yet the waiters still get theirs through load.
        if (load.image)
            m_cache.insert(key, new std::shared_ptr<const LoadedImage>(load.image), load.image->cost());
    }
    // Taking the list out first means that a callback asking for the same key again does not
    // change the vector being walked, and after a failure starts a fresh fetch.
    const std::vector<Waiter> waiters = m_inFlight.take(key);
    for (const Waiter& waiter : waiters)
        if (waiter.receiver)
            waiter.done(load);
}

} // namespace vyn
