#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

class QThreadPool;

namespace vyn {

/// Changes images off the user-interface thread, in a pool of one to four workers of its own. Each
/// operation takes an image as a data URI text and yields the changed image as a data URI text, or
/// nothing when the text holds no image it can decode or the work fails (the failure is written to the
/// console). The text is read in the worker too: the Base64 of a large picture alone would hold the
/// window still. Only the texts cross; the answer is a future to await.
///
/// The result keeps the input's format where it can be written (JPEG, BMP and ICO stay as they are);
/// everything else, GIF included since no GIF writer is available, comes back as PNG.
class ImageService final {
public:
    /// `workers` is held between 1 and 4; 0 takes the machine's ideal thread count within those bounds.
    explicit ImageService(int workers = 0);
    ~ImageService();
    ImageService(const ImageService&) = delete;
    ImageService& operator=(const ImageService&) = delete;

    int workers() const;

    /// The rectangle is clipped to the image; a width or height below 1 yields nothing.
    QFuture<std::optional<QString>> crop(const QString& uri, int x, int y, int width, int height);
    /// "vertical" flips top to bottom, anything else left to right.
    QFuture<std::optional<QString>> flip(const QString& uri, const QString& axis);
    /// Each pixel's red, green and blue become its luma 0.299 R + 0.587 G + 0.114 B, rounded; alpha stays.
    QFuture<std::optional<QString>> grey(const QString& uri);
    /// Nearest-pixel resize after the recorded orientation is applied; a side below 1 follows the other
    /// with the aspect ratio kept; both below 1 yield nothing.
    QFuture<std::optional<QString>> resize(const QString& uri, int width, int height);

private:
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace vyn
