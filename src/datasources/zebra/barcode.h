#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vyn {

/// The barcode formats, by the names a wedge scan and a detector's format list use.
enum class BarcodeFormats {
    unknown,
    code128,
    code39,
    code93,
    codabar,
    datamatrix,
    ean13,
    ean8,
    itf,
    qrcode,
    upca,
    upce,
    pdf417,
    aztec,
    ondl,
};

/// One barcode read: a wedge scan or a code found in an image.
struct Barcode {
    /// The kind of content; always 0 for a wedge scan.
    std::optional<qint64> type;
    QString format;
    /// The value to show.
    QString display;
    /// The value read.
    QString barcode;
};

/// The barcodes of one scan, in the order they were read.
using BarcodePayload = QList<Barcode>;

class BarcodeFormatNames {
public:
    /// Every format, in the order of the enumeration.
    static const QList<BarcodeFormats>& all();
    /// The format's name, in lower case.
    static QString name(BarcodeFormats format);
    /// The format whose name equals `text`, case ignored; none when no name does.
    static std::optional<BarcodeFormats> find(const QString& text);
};

} // namespace vyn
