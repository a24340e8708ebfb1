#pragma once

#include "widgets/video/video_model.h"
#include "widgets/widget/widget_view.h"

#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVideoSink>

#include <functional>
#include <memory>

namespace vyn {

class IconModel;

/// The player of one network address on the multimedia backend. Its picture is the last frame its
/// sink received, kept as an image for the view to paint.
class MediaVideoPlayer final : public QObject, public IVideoPlayer {
public:
    explicit MediaVideoPlayer(QUrl url, QObject* parent = nullptr);
    ~MediaVideoPlayer() override;

    bool isInitialized() const override { return m_initialized; }
    void initialize() override;
    void play() override;
    void pause() override;
    void seekTo(qint64 milliseconds) override;
    bool isPlaying() const override;
    qint64 position() const override;
    qint64 duration() const override;
    QSize size() const override;

    /// The picture last shown (null before the first frame).
    const QImage& frame() const { return m_frame; }
    const QUrl& url() const { return m_url; }

    /// Called once the address has been opened.
    std::function<void()> onInitialized;
    /// Called on every change of the playing state, the position or the media status.
    std::function<void()> onChange;
    /// Called when a new picture arrived.
    std::function<void()> onFrame;

private:
    void changed();

    QUrl m_url;
    // The player goes before the sink it paints into.
    QVideoSink m_sink;
    QMediaPlayer m_player;
    QImage m_frame;
    bool m_started = false;
    bool m_initialized = false;
    bool m_atEnd = false;
};

/// Draws a video element: the video picture at the video's aspect ratio, the element's children over
/// it and, when the model's `controls` is true, a round play-and-pause control 25 above the bottom
/// edge. A new player is made when the view starts and on every change of the address.
class VideoView final : public WidgetView, public IVideoViewState {
public:
    explicit VideoView(std::shared_ptr<VideoModel> model, QWidget* parent = nullptr);
    ~VideoView() override;

    void play(const std::optional<QString>& url) override;
    IVideoPlayer* controller() const override { return m_player.get(); }
    void seek(qint64 seconds) override;

    MediaVideoPlayer* player() const { return m_player.get(); }
    /// The control's icon.
    IconModel* controlIcon() const { return m_icon.get(); }
    /// Where the picture and the control lie after the last frame (none when not shown).
    std::optional<QRectF> pictureRect() const;
    std::optional<QRectF> controlRect() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void onVideoController();
    bool overControl(const QPointF& position) const;

    std::shared_ptr<VideoModel> m_video;
    std::unique_ptr<MediaVideoPlayer> m_player;
    std::shared_ptr<IconModel> m_icon;
    RenderBox* m_picture = nullptr;
    RenderBox* m_control = nullptr;
    bool m_pressed = false;
};

/// Registers the video element's view.
void registerVideoView();

} // namespace vyn
