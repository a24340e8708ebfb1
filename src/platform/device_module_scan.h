#pragma once

// Reading barcodes, shared by the device library and the reader program it starts for each picture: the
// reading itself, at every scale, and the bytes that carry a picture to the reader and its codes back.

#define ZX_USE_UTF8
#include "datasources/detectors/barcode_reader.h"

#include <ZXing/ReadBarcode.h>

#include <optional>
#include <string>
#include <vector>

namespace vyn::devices {

/// One code read: its format and its text.
struct Found {
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
    std::string text;
};

/// The valid codes in `picture` at its own scale and at each smaller one.
std::vector<Found> readScales(const IBarcodeReader::Picture& picture, const ZXing::DecodeHints& hints);

/// What the reader program is asked: the picture and the formats to look for.
std::string encodeRequest(const IBarcodeReader::Picture& picture, ZXing::BarcodeFormats formats);
/// A request read back: the picture (pointing into `bytes`, which must outlive it) and the formats;
/// none when the bytes hold no whole request.
struct Request {
    IBarcodeReader::Picture picture;
    ZXing::BarcodeFormats formats;
};
std::optional<Request> decodeRequest(const std::string& bytes);

/// The codes the reader program answers, and read back (none when the bytes are cut short).
std::string encodeFound(const std::vector<Found>& found);
std::optional<std::vector<Found>> decodeFound(const std::string& bytes);

/// The hints of every reading of the formats `formats`.
ZXing::DecodeHints readingHints(ZXing::BarcodeFormats formats);

} // namespace vyn::devices
