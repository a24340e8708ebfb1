#pragma once

#include "widgets/video/video_model.h"
#include "widgets/widget/widget_view.h"

#include <memory>

namespace vyn {

class IconModel;

/// Draws a video element: the video picture at the video's aspect ratio, the element's children over
/// it and, when the model's `controls` is true, a round play-and-pause control 25 above the bottom
/// edge. A new player is made when the view starts and on every change of the address (the first one
/// loads the device library).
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
    // Set once the player was sent back from its end, until it leaves the end: a player that cannot seek
    // there (a streamed WebM) stays at its end and reports every attempt as a change.
    bool m_rewound = false;
};

/// Registers the video element's view.
void registerVideoView();

} // namespace vyn
