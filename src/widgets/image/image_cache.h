#pragma once

#include "widgets/image/image_source.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// A decoded picture: a bitmap, or the checked text of a vector picture with its natural size.
struct LoadedImage {
    QImage bitmap;
    QByteArray svg;
    QSize size;

    bool isVector() const { return !svg.isEmpty(); }
    /// What keeping it costs the cache, in bytes.
    qint64 cost() const;
};

/// The outcome of one load: the picture, or why there is none.
struct ImageLoad {
    std::shared_ptr<const LoadedImage> image;
    QString error;
};

/// Loads and decodes the pictures of image elements, and keeps the decoded ones in memory, within a
/// budget, least recently used first out. Web pictures come through the application's HTTP client (so
/// its rules on tokens hold); files are read and every picture is decoded by background workers, so the
/// window stays responsive. Pictures asked for again while they load share that one load. Encoded
/// pictures over 32 MiB, bitmaps over 16384 pixels a side or 40 million pixels in all, and vector
/// pictures over 4 MiB or nested deeper than 256 elements are refused.
class ImageCache final {
public:
    static constexpr qint64 kMaxEncodedBytes = 32LL * 1024 * 1024;
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = 40'000'000;
    static constexpr qint64 kMaxVectorBytes = 4LL * 1024 * 1024;
    static constexpr int kMaxVectorDepth = 256;
    static constexpr qint64 kDefaultBudget = 96LL * 1024 * 1024;

    using Done = std::function<void(const ImageLoad& load)>;

    static ImageCache& instance();

    /// The decoded picture of `request` when the cache holds it.
    std::shared_ptr<const LoadedImage> cached(const ImageRequest& request);
    /// Loads `request` and calls `done` on this thread once it has loaded or failed, unless `receiver`
    /// is gone by then. A picture the cache holds is answered at once.
    void load(const ImageRequest& request, QObject* receiver, Done done);

    /// How many pictures were decoded so far.
    int decodes() const { return m_decodes; }
    /// Forgets every kept picture (loads in flight go on).
    void clear();
    /// The memory budget in bytes.
    void setBudget(qint64 bytes);

    /// Decodes `bytes` into a picture: a bitmap, or a vector picture when `vector`. Runs on any thread.
    static ImageLoad decode(const QByteArray& bytes, bool vector);
    /// The background workers that read and decode pictures; views draw vector pictures on them too.
    QThreadPool& workers() { return m_workers; }

private:
    ImageCache();

    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };

    QCoro::Task<> fetch(ImageRequest request);
    QCoro::Task<std::optional<QByteArray>> readBytes(const ImageRequest& request, QString& error);

    QCache<QString, std::shared_ptr<const LoadedImage>> m_cache;
    QHash<QString, std::vector<Waiter>> m_inFlight;
    QThreadPool m_workers;
    int m_decodes = 0;
};

} // namespace vyn
