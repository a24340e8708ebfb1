#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <memory>
#include <optional>

namespace vyn {

/// Pictures that come from outside (a server's answer, a data address, a row), read as bitmaps. The
/// vector picture reader opens the files and addresses that a picture's elements name: read here, a
/// served picture never reaches them.
class OutsidePicture {
public:
    struct Readable {
        QByteArray bytes;
        QByteArray format;
    };

    /// What a bitmap reader may read as `format`: `bytes` themselves, or a vector picture without what
    /// it refers to outside itself. None for a compressed vector picture, whose elements cannot be
    /// looked at.
    static std::optional<QByteArray> bytesFor(const QByteArray& bytes, const QByteArray& format);
    /// The format the reader finds in `bytes`, with what it may read of them (as `bytesFor`); none when
    /// the bytes are of no format it knows, or may not be read.
    static std::optional<Readable> readable(const QByteArray& bytes);

    /// A reader of `bytes` in the format they name, over what it may read of them; it tries no other
    /// format. Made on the heap, as the reader reads from the buffer beside it.
    struct Reader {
        QBuffer buffer;
        QImageReader reader;
    };
    /// The reader of `bytes`, or none when `readable` gives nothing.
    static std::unique_ptr<Reader> reader(const QByteArray& bytes);
};

} // namespace vyn
