#pragma once

#include "datasources/zebra/barcode.h"

#include <QList>
#include <QString>

namespace vyn {

/// Reads the barcodes in a picture. It lives in the device library (platform/device_library.h), loaded
/// the first time a picture is scanned, so that a program that scans none never maps the reading library.
class IBarcodeReader {
public:
    /// A picture as rows of bytes: one byte of brightness per pixel, or four (blue, green, red and one
    /// unused) when `bgrx`.
    struct Picture {
        const uchar* bytes = nullptr;
        int width = 0;
        int height = 0;
        int bytesPerRow = 0;
        bool bgrx = false;
    };

    virtual ~IBarcodeReader() = default;
    /// The valid codes of `formats` (of every format when empty) in `picture`, in the order read: the
    /// name of their format and the text they hold. Throws when the picture could not be read.
    virtual BarcodePayload read(const Picture& picture, const QList<BarcodeFormats>& formats) const = 0;
};

} // namespace vyn
