#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/video/video_player.h"

#include <optional>

namespace vyn {

class BooleanObservable;
class StringObservable;

/// The part of the video view that the model drives.
class IVideoViewState {
public:
    virtual ~IVideoViewState() = default;
    /// Replaces the player with one for `url` (none when the address is missing or does not parse).
    virtual void play(const std::optional<QString>& url) = 0;
    /// The current player, or null.
    virtual IVideoPlayer* controller() const = 0;
    /// Moves an initialised player to `seconds`.
    virtual void seek(qint64 seconds) = 0;
};

/// The video element: plays the video at `url` with its child elements over the picture and, unless
/// `controls` is false, a play-and-pause control. Event strings drive it through the methods start
/// (or play), stop, pause, rewind and seek, which reach the player through the view.
class VideoModel final : public DecoratedWidgetModel {
public:
    explicit VideoModel(WidgetModel* parent, const QString& id = {});
    ~VideoModel() override;

    /// The model of a VIDEO element, or null after logging the failure under "webcam.Model".
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    std::optional<QString> url() const;
    void setUrl(const Value& value);
    /// True while unset.
    bool controls() const;
    void setControls(const Value& value);

    /// The view that plays this model's video (null when none); the view clears it when it goes.
    void setViewState(IVideoViewState* state) { m_view = state; }
    IVideoViewState* viewState() const { return m_view; }

    /// The view's control: pauses a playing video, starts a finished one from the beginning and
    /// otherwise resumes. False without a player.
    static bool startOrStop(IVideoPlayer* player);

private:
    void onUrlChange();

    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<BooleanObservable> m_controls;
    IVideoViewState* m_view = nullptr;
};

/// Registers the VIDEO element with the element factory.
void registerVideoElement();

} // namespace vyn
