#pragma once

#include "datasources/detectors/detectable_image.h"
#include "datasources/zebra/barcode.h"

#include <QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

class QThreadPool;

namespace vyn {

class IBarcodeReader;

/// The program's image barcode scanner. Images are read and scanned on a worker of its own, so the
/// window stays responsive; only the image goes there and only the barcodes come back.
class BarcodeDetector final {
public:
    /// The largest image file it reads.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    /// The most pixels an image may have.
    static constexpr qint64 kMaxPixels = 40'000'000;

    static BarcodeDetector& instance();

    /// The barcodes of `formats` (empty: of every format) in `image`; none when the image has no
    /// content, holds no barcode, or cannot be read (logged).
    QCoro::Task<std::optional<BarcodePayload>> detect(DetectableImage image, QList<BarcodeFormats> formats);
    /// The scan itself, on the calling thread; throws when the image cannot be read. The first scan loads
    /// the reader's library (platform/device_library.h): call it first on the user-interface thread.
    static BarcodePayload scan(const InputImage& image, const QList<BarcodeFormats>& formats);
    /// The scan with `reader`, on any thread.
    static BarcodePayload scanWith(const IBarcodeReader& reader, const InputImage& image,
                                   const QList<BarcodeFormats>& formats);
    /// The kind of content of a code, by the numbers of the content types (7 for plain text).
    static qint64 contentType(const QString& text, const QString& format);

    /// Images taken in so far.
    qint64 processed() const { return m_processed; }

    BarcodeDetector();
    ~BarcodeDetector();

private:
    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<qint64> m_processed = 0;
};

} // namespace vyn
