/*
 * Translates between barcode formats and their lower-case names through one table indexed by the
 * format's enum value, so the table and BarcodeFormats must keep the same order and length.
 */
#include "datasources/zebra/barcode.h"

#include <array>

namespace vyn {

namespace {

constexpr std::array<const char*, 15> kNames{"unknown",    "code128", "code39", "code93", "codabar",
                                             "datamatrix", "ean13",   "ean8",   "itf",    "qrcode",
                                             "upca",       "upce",    "pdf417", "aztec",  "ondl"};

} // namespace

const QList<BarcodeFormats>& BarcodeFormatNames::all() {
    static const QList<BarcodeFormats> formats = [] {
        QList<BarcodeFormats> list;
        for (size_t i = 0; i < kNames.size(); ++i)
            list.append(BarcodeFormats(i));
        return list;
    }();
    return formats;
}

QString BarcodeFormatNames::name(BarcodeFormats format) {
    // at() throws std::out_of_range for a value cast from outside the enumeration.
    return QLatin1String(kNames.at(size_t(format)));
}

std::optional<BarcodeFormats> BarcodeFormatNames::find(const QString& text) {
    // "QRCode" matches entry 9, which is BarcodeFormats::qrcode.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (text.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
            return BarcodeFormats(i);
    return std::nullopt;
}

} // namespace vyn
