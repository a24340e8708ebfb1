#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <functional>

namespace vyn {

/// What the video element asks of a player: one address, loaded by `initialize`, played, paused and
/// moved by milliseconds. A player reports its changes to whoever made it.
class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;
    /// Whether the address has been opened and its duration and picture size are known.
    virtual bool isInitialized() const = 0;
    /// Opens the address (once; later calls change nothing).
    virtual void initialize() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekTo(qint64 milliseconds) = 0;
    virtual bool isPlaying() const = 0;
    /// Milliseconds from the start; the duration once the video has played to its end.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    /// The picture's size in pixels (empty while unknown).
    virtual QSize size() const = 0;
};

/// The player the video view shows: one network address on the multimedia back end (in the device
/// library). Its picture is the last frame it received, kept as an image for the view to paint.
class MediaVideoPlayer : public QObject, public IVideoPlayer {
public:
    using QObject::QObject;

    /// The picture last shown (null before the first frame).
    virtual const QImage& frame() const = 0;
    virtual const QUrl& url() const = 0;

    /// Called once the address has been opened.
    std::function<void()> onInitialized;
    /// Called on every change of the playing state, the position or the media status.
    std::function<void()> onChange;
    /// Called when a new picture arrived.
    std::function<void()> onFrame;
};

} // namespace vyn
