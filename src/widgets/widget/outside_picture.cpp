/*
 * Detects a picture's format from its content, then opens a bitmap reader over the bytes allowed
 * for that format. `reader` relies on `readable`, which lets `bytesFor` refuse or rewrite vector
 * pictures first.
 */
#include "widgets/widget/outside_picture.h"

#include "helper/vector_picture.h"

#include <QBuffer>
#include <QImageReader>

namespace vyn {

std::optional<QByteArray> OutsidePicture::bytesFor(const QByteArray& bytes, const QByteArray& format) {
    if (format == "svgz")
        return std::nullopt;
    if (format == "svg")
        return VectorPictures::selfContained(bytes);
    return bytes;
}

std::optional<OutsidePicture::Readable> OutsidePicture::readable(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> readable = bytesFor(bytes, format);
    if (!readable)
        return std::nullopt;
    return Readable{std::move(*readable), format};
}

std::unique_ptr<OutsidePicture::Reader> OutsidePicture::reader(const QByteArray& bytes) {
    std::optional<Readable> picture = readable(bytes);
    if (!picture)
        return nullptr;
    auto made = std::make_unique<Reader>();
    // The data is set before opening, as QBuffer ignores `setData` while open.
    made->buffer.setData(std::move(picture->bytes));
    made->buffer.open(QIODevice::ReadOnly);
    made->reader.setDevice(&made->buffer);
    made->reader.setFormat(picture->format);
    // With detection off, the reader keeps to the format `bytesFor` judged; otherwise it could
    // choose another handler by content.
    made->reader.setAutoDetectImageFormat(false);
    return made;
}

} // namespace vyn
