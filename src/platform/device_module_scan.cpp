/*
 * Finds barcodes in a picture at several scales and packs pictures and results into byte strings.
 * A picture goes through encodeRequest on one side and decodeRequest on the other; the codes that
 * readScales finds return through encodeFound and decodeFound. Both directions use the same
 * helpers for four-byte numbers, so each encoder and its decoder must keep the same field order.
 * The functions share no state.
 */
#include "platform/device_module_scan.h"

#include <algorithm>
#include <cstring>

namespace vyn::devices {

namespace {

// A picture larger than this is read again at a third of its size, and so on, as the library would.
constexpr int kDownscaleThreshold = 500;
constexpr int kDownscaleFactor = 3;

/// A picture made smaller: one byte of brightness per pixel.
struct Layer {
    // Rows follow one another without padding, so the bytes per row equal the width.
    std::vector<uchar> bytes;
    int width = 0;
    int height = 0;
};

// Expects x and y inside the picture. The weights add up to 1000, so white stays 255, while pure
// blue gives 255 * 114 / 1000 = 29.
int brightness(const IBarcodeReader::Picture& picture, int x, int y) {
    // Widened before multiplying, so the offset into a large picture does not overflow an int.
    const uchar* row = picture.bytes + qsizetype(y) * picture.bytesPerRow;
    if (!picture.bgrx)
        return row[x];
    const uchar* pixel = row + qsizetype(x) * 4;
    return (pixel[2] * 299 + pixel[1] * 587 + pixel[0] * 114) / 1000;
}

/// `picture` at a third of its size, each pixel the mean of the nine it stands for.
Layer smaller(const IBarcodeReader::Picture& picture) {
    Layer layer;
    // The division drops leftover columns and rows: a width of 1600 becomes 533, and the last
    // source column is not read.
    layer.width = picture.width / kDownscaleFactor;
    layer.height = picture.height / kDownscaleFactor;
    layer.bytes.resize(size_t(layer.width) * size_t(layer.height));
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < kDownscaleFactor; ++dy)
                for (int dx = 0; dx < kDownscaleFactor; ++dx)
                    sum += brightness(picture, x * kDownscaleFactor + dx, y * kDownscaleFactor + dy);
            // Nine values of at most 255 sum to 2295 at most, so the mean fits in a byte.
            layer.bytes[size_t(y) * size_t(layer.width) + size_t(x)] =
                uchar(sum / (kDownscaleFactor * kDownscaleFactor));
        }
    }
    return layer;
}

// Writes the four bytes in the machine's own order, so both sides must run with the same byte
// order.
void appendNumber(std::string& out, quint32 number) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// Moves `at` only on success. `at` must not lie past the end, or the unsigned subtraction would
// wrap.
std::optional<quint32> takeNumber(const std::string& in, size_t& at) {
    quint32 number = 0;
    if (in.size() - at < sizeof number)
        return std::nullopt;
    // Copied rather than cast, because `at` can be any offset after a text of odd length.
    std::memcpy(&number, in.data() + at, sizeof number);
    at += sizeof number;
    return number;
}

} // namespace

/// The valid codes in `picture` at its own scale and at each smaller one.
std::vector<Found> readScales(const IBarcodeReader::Picture& picture, const ZXing::DecodeHints& hints) {
    std::vector<Found> found;
    IBarcodeReader::Picture scale = picture;
    Layer layer;
    for (;;) {
        // Only codes from larger scales count as known, so two equal codes found at the same scale
        // are both kept.
        const size_t larger = found.size();
        const ZXing::Results results = ZXing::ReadBarcodes(
            ZXing::ImageView(scale.bytes, scale.width, scale.height,
                             scale.bgrx ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::Lum,
                             scale.bytesPerRow),
            hints);
        for (const ZXing::Result& result : results) {
            if (!result.isValid())
                continue;
            // A code read at a larger scale is read again at a smaller one.
            const bool known =
                std::any_of(found.cbegin(), found.cbegin() + qsizetype(larger), [&](const Found& f) {
                    return f.format == result.format() && f.text == result.text();
                });
            if (!known)
                found.push_back({result.format(), result.text()});
        }
        // 1600x1200 is read, then 533x400, then 177x133, where the loop ends. The second test
        // stops a long thin picture before a side would shrink to zero.
        if (std::max(scale.width, scale.height) <= kDownscaleThreshold ||
            std::min(scale.width, scale.height) < kDownscaleFactor)
            break;
        // `scale` may still point into the old layer here; the new one is complete before the
        // assignment releases those bytes.
        layer = smaller(scale);
        scale = IBarcodeReader::Picture{layer.bytes.data(), layer.width, layer.height, layer.width, false};
    }
    return found;
}

std::string encodeRequest(const IBarcodeReader::Picture& picture, ZXing::BarcodeFormats formats) {
    std::string request;
    appendNumber(request, quint32(picture.width));
    appendNumber(request, quint32(picture.height));
    appendNumber(request, quint32(picture.bytesPerRow));
    appendNumber(request, picture.bgrx ? 1 : 0);
    quint32 bits = 0;
    for (const ZXing::BarcodeFormat format : formats)
        bits |= quint32(format);
    appendNumber(request, bits);
    // Whole rows are copied, padding included, so `bytes` must hold bytesPerRow * height bytes,
    // the last row's padding too.
    request.append(reinterpret_cast<const char*>(picture.bytes),
                   size_t(picture.bytesPerRow) * size_t(picture.height));
    return request;
}

std::optional<Request> decodeRequest(const std::string& bytes) {
    size_t at = 0;
    const auto width = takeNumber(bytes, at);
    const auto height = takeNumber(bytes, at);
    const auto bytesPerRow = takeNumber(bytes, at);
    const auto bgrx = takeNumber(bytes, at);
    const auto formats = takeNumber(bytes, at);
    // The size limits come before the product: 65536 * 4 still fits in 32 bits. The remaining
    // bytes must match the rows exactly, so a request that is too long is refused like a short
    // one.
    if (!width || !height || !bytesPerRow || !bgrx || !formats || *width < 1 || *height < 1 ||
        *width > 65536 || *height > 65536 || *bytesPerRow < *width * (*bgrx ? 4 : 1) ||
        bytes.size() - at != size_t(*bytesPerRow) * size_t(*height))
        return std::nullopt;
    Request request;
    request.picture = IBarcodeReader::Picture{reinterpret_cast<const uchar*>(bytes.data() + at), int(*width),
                                              int(*height), int(*bytesPerRow), *bgrx != 0};
    // Undoes the mask of encodeRequest one bit at a time.
    for (int bit = 0; bit < 32; ++bit)
        if (*formats & (quint32(1) << bit))
            request.formats |= ZXing::BarcodeFormat(quint32(1) << bit);
    return request;
}

std::string encodeFound(const std::vector<Found>& found) {
    std::string answer;
    for (const Found& f : found) {
        appendNumber(answer, quint32(f.format));
        // The length is in bytes and comes before the text, so a text may contain any byte without
        // needing a separator.
        appendNumber(answer, quint32(f.text.size()));
        answer += f.text;
    }
    return answer;
}

std::optional<std::vector<Found>> decodeFound(const std::string& bytes) {
    std::vector<Found> found;
    size_t at = 0;
    // Empty input gives an empty list, which differs from the null answer for a truncated one.
    while (at < bytes.size()) {
        const std::optional<quint32> format = takeNumber(bytes, at);
        const std::optional<quint32> size = takeNumber(bytes, at);
        if (!format || !size || bytes.size() - at < *size)
            return std::nullopt;
        found.push_back({ZXing::BarcodeFormat(*format), bytes.substr(at, *size)});
        at += *size;
    }
    return found;
}

// readScales does its own shrinking, so the hints passed to it should come from here.
ZXing::DecodeHints readingHints(ZXing::BarcodeFormats formats) {
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    // The library's own reading at smaller scales compares a linear code it found at two scales
    // through an assertion that ends the program: each scale is read on its own instead.
    hints.setTryDownscale(false);
    return hints;
}

} // namespace vyn::devices
