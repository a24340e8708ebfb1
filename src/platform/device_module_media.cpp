// The device library's media part: sounds, videos and cameras over the system's multimedia back end.

#include "platform/device_module.h"

#include "platform/device_module_frame.h"
#include "platform/platform_services.h"
#include "widgets/camera/camera_component.h"
#include "widgets/video/video_player.h"

#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QCoroSignal>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <chrono>
#include <coroutine>

namespace vyn {

namespace {

/// Resumes once the player plays or gives up on the source; answers whether it plays.
struct PlayingStarted {
    QMediaPlayer* player;
    bool playing = false;
    // The three connections are kept so that whichever signal settles the wait can drop all of
    // them.
    QMetaObject::Connection state;
    QMetaObject::Connection error;
    QMetaObject::Connection status;

    // play() may already have changed the state or failed before anyone listens. Those signals are
    // past, so waiting for them could hang; with the outcome known here the coroutine goes on
    // without suspending, and playing already holds the answer.
    bool await_ready() {
        playing = player->playbackState() == QMediaPlayer::PlayingState;
        return playing || player->error() != QMediaPlayer::NoError;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        // Order matters here. All three connections go first, so that a later signal cannot resume
        // the same coroutine a second time. The result is stored before resume(), because this
        // object lives in the coroutine's frame and may be gone once the coroutine runs on.
        const auto finish = [this, handle](bool started) {
            QObject::disconnect(state);
            QObject::disconnect(error);
            QObject::disconnect(status);
            playing = started;
            handle.resume();
        };
        state = QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                                 [finish](QMediaPlayer::PlaybackState s) {
                                     // A paused state settles nothing: the wait goes on until the
                                     // player plays, stops, reports an error or finds the media
                                     // invalid.
                                     if (s == QMediaPlayer::PlayingState)
                                         finish(true);
                                     else if (s == QMediaPlayer::StoppedState)
                                         finish(false);
                                 });
        error = QObject::connect(player, &QMediaPlayer::errorOccurred, player, [finish] { finish(false); });
        status = QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                                  [finish](QMediaPlayer::MediaStatus s) {
                                      if (s == QMediaPlayer::InvalidMedia)
                                          finish(false);
                                  });
    }
    bool await_resume() const { return playing; }
};

/// The platform's audio player. One player serves the whole program; it is made on the first sound and
/// kept.
class MediaSoundPlayer final : public ISoundPlayer {
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;

    QCoro::Task<bool> play(QUrl source) override;
    void stop() override;

private:
    void ensurePlayer();
    // Null until the first sound; ensurePlayer() makes the player and its output together.
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

MediaSoundPlayer::MediaSoundPlayer() = default;
MediaSoundPlayer::~MediaSoundPlayer() = default;

void MediaSoundPlayer::ensurePlayer() {
    if (m_player)
        return;
    m_player = std::make_unique<QMediaPlayer>();
    m_output = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_output.get());
}

// The source is taken by value because the coroutine outlives the call's arguments: the copy stays
// in its frame across the wait.
QCoro::Task<bool> MediaSoundPlayer::play(QUrl source) {
    ensurePlayer();
    // The guarded pointer turns null if the player is destroyed during the wait, and the answer is
    // then false even if the sound had started.
    QPointer<QMediaPlayer> player = m_player.get();
    // Stopping also takes the position back to the start, so asking for the sound that is playing
    // now begins it again rather than letting it run on.
    player->stop();
    player->setSource(source);
    player->play();
    const bool started = co_await PlayingStarted{player.data(), false, {}, {}, {}};
    co_return started&& player;
}

void MediaSoundPlayer::stop() {
    // Before the first sound there is no player, and stopping does not make one.
    if (m_player)
        m_player->stop();
}

/// The longest wait for a camera to start or a picture to be saved.
constexpr std::chrono::milliseconds kCameraWait{10000};

// Anything but a backend error counts as not ready, including a start that ran out of time without
// an error; the text is then whatever the camera reports.
CameraError cameraErrorOf(const QCamera& camera) {
    // The backend gives no finer codes than these.
    return CameraError{camera.error() == QCamera::CameraError ? QStringLiteral("cameraerror")
                                                              : QStringLiteral("cameranotready"),
                       camera.errorString()};
}

/// One camera with its capture session: the preview goes to a sink, pictures to an image capture.
class MultimediaCameraController final : public ICameraController {
public:
    MultimediaCameraController(const QCameraDevice& device, CameraResolution resolution,
                               std::function<QString()> newPicturePath)
        : m_camera(device)
        , m_newPicturePath(std::move(newPicturePath)) {
        // The format nearest to the preset's size.
        const QSize wanted = resolution == CameraResolution::low ? QSize(352, 288) : QSize(720, 480);
        // Nearness is measured in pixel count, not in shape. For the low preset the aim is 352 x
        // 288 = 101376 pixels: 320 x 240 is 24576 away and 640 x 480 is 205824 away, so 320 x 240
        // wins. Every other preset aims at 720 x 480 = 345600, where 640 x 480 (38400 away) beats
        // 1280 x 720 (576000 away).
        QCameraFormat best;
        qint64 bestGap = std::numeric_limits<qint64>::max();
        for (const QCameraFormat& format : device.videoFormats()) {
            const QSize size = format.resolution();
            const qint64 gap =
                std::abs(qint64(size.width()) * size.height() - qint64(wanted.width()) * wanted.height());
            // The strict comparison keeps the first of several equally near formats, so formats
            // that differ only in frame rate or pixel layout are decided by the device's own
            // order.
            if (gap < bestGap) {
                bestGap = gap;
                best = format;
            }
        }
        // A device that lists no formats leaves this null, and the camera then keeps its own
        // default.
        if (!best.isNull())
            m_camera.setCameraFormat(best);
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        m_session.setVideoSink(&m_sink);
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink, [this](const QVideoFrame& frame) {
            // While paused, frames are dropped here but the camera keeps running, so m_preview
            // holds the last picture from before the pause and resuming needs no restart.
            if (!frame.isValid() || m_paused)
                return;
            // The picture is stored before the callback runs, so that a listener calling
            // previewImage() or previewSize() gets the new one.
            m_preview = frame.toImage();
            if (onPreview)
                onPreview();
        });
    }

    // Answers nothing on success and an error otherwise. The answer rests on whether the camera is
    // active after the wait, not on how the wait ended, so a timeout and a backend failure take
    // the same path.
    QCoro::Task<std::optional<CameraError>> initialize() override {
        m_camera.start();
        // Waits only when the start is still undecided. A camera that is already active has sent
        // its signal, and one that failed may never send it; either would use up the whole ten
        // seconds.
        if (!m_camera.isActive() && m_camera.error() == QCamera::NoError)
            co_await qCoro(&m_camera, &QCamera::activeChanged, kCameraWait);
        if (!m_camera.isActive())
            co_return cameraErrorOf(m_camera);
        m_initialized = true;
        co_return std::nullopt;
    }
    bool isInitialized() const override { return m_initialized; }
    bool isPreviewPaused() const override { return m_paused; }
    void pausePreview() override { m_paused = true; }
    void resumePreview() override { m_paused = false; }

    QCoro::Task<std::optional<double>> minZoomLevel() override {
        co_return double(m_camera.minimumZoomFactor());
    }
    QCoro::Task<std::optional<double>> maxZoomLevel() override {
        co_return double(m_camera.maximumZoomFactor());
    }
    void setZoomLevel(double zoom) override { m_camera.setZoomFactor(float(zoom)); }
    QCoro::Task<std::optional<CameraError>> setExposurePoint(QPointF) override {
        // The backend meters the whole picture; a point is not supported.
        co_return CameraError{QStringLiteral("setexposurepointfailed"),
                              QStringLiteral("Exposure points are not supported by this camera")};
    }
    QCoro::Task<std::optional<CameraError>> setFocusPoint(QPointF point) override {
        // Support is checked first, so an unsupported camera gets an error and keeps its present
        // focus mode.
        if (!m_camera.supportedFeatures().testFlag(QCamera::Feature::CustomFocusPoint))
            co_return CameraError{QStringLiteral("setfocuspointfailed"),
                                  QStringLiteral("Focus points are not supported by this camera")};
        m_camera.setFocusMode(QCamera::FocusModeAuto);
        m_camera.setCustomFocusPoint(point);
        co_return std::nullopt;
    }

    // Saves one picture under a fresh path and waits for the file. The error pointer may be null;
    // it is written only when nothing is returned.
    QCoro::Task<std::optional<CameraPicture>> takePicture(CameraError* error) override {
        const QString path = m_newPicturePath();
        QImageCapture* capture = &m_capture;
        const int id = capture->captureToFile(path);
        // A negative id means the capture was refused at once, so no saved signal will follow and
        // waiting would be useless.
        if (id < 0) {
            if (error)
                *error = CameraError{QStringLiteral("capturefailed"), capture->errorString()};
            co_return std::nullopt;
        }
        // A failed capture reports no saved image: the wait then ends at its limit.
        std::optional<QString> saved;
        while (!saved) {
            // The limit applies to each wait, not to the whole call: a signal for another picture
            // starts a new ten seconds.
            const auto next = co_await qCoro(capture, &QImageCapture::imageSaved, kCameraWait);
            if (!next)
                break;
            // The signal is shared by all captures of this camera. If captures 4 and 5 overlap,
            // the call waiting for 5 also wakes for 4 and must wait on, or it would return the
            // other picture's path.
            if (std::get<0>(*next) == id)
                saved = std::get<1>(*next);
        }
        if (!saved) {
            if (error)
                *error = CameraError{QStringLiteral("capturefailed"), capture->errorString()};
            co_return std::nullopt;
        }
        // The path is the one the backend reports, which need not be the one asked for; the name
        // is its last part.
        co_return CameraPicture{*saved, QFileInfo(*saved).fileName()};
    }

    QSize previewSize() const override {
        // The size of a real frame wins; until the first one arrives, the chosen camera format has
        // to do.
        if (!m_preview.isNull())
            return m_preview.size();
        return m_camera.cameraFormat().resolution();
    }
    QImage previewImage() const override { return m_preview; }

private:
    QCamera m_camera;
    std::function<QString()> m_newPicturePath;
    QImageCapture m_capture;
    QVideoSink m_sink;
    // Declared after the camera, the capture and the sink, so it is destroyed before the objects
    // it connects.
    QMediaCaptureSession m_session;
    QImage m_preview;
    bool m_initialized = false;
    bool m_paused = false;
};

/// The device's cameras through the multimedia backend. The preview arrives as pictures from a video
/// sink; pictures are saved to files at the paths the program gives.
class MultimediaCameraComponent final : public ICameraComponent {
public:
    explicit MultimediaCameraComponent(std::function<QString()> newPicturePath)
        : m_newPicturePath(std::move(newPicturePath)) {}

    QCoro::Task<CameraListing> availableCameras() override;
    std::unique_ptr<ICameraController> createController(const CameraInfo& camera,
                                                        CameraResolution resolution) override;

private:
    std::function<QString()> m_newPicturePath;
};

QCoro::Task<CameraListing> MultimediaCameraComponent::availableCameras() {
    CameraListing listing;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        CameraInfo info;
        // The description is also the key by which createController() finds the device again, so
        // it must be passed on unchanged.
        info.name = device.description();
        switch (device.position()) {
        case QCameraDevice::FrontFace:
            info.lens = CameraLens::front;
            break;
        case QCameraDevice::BackFace:
            info.lens = CameraLens::back;
            break;
        case QCameraDevice::UnspecifiedPosition:
            info.lens = CameraLens::external;
            break;
        }
        listing.cameras.push_back(info);
    }
    co_return listing;
}

// Looks through the devices present now, not those of an earlier listing: a camera unplugged since
// then gives null. Where two devices share a description, the first one is opened.
std::unique_ptr<ICameraController> MultimediaCameraComponent::createController(const CameraInfo& camera,
                                                                               CameraResolution resolution) {
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (device.description() == camera.name)
            return std::make_unique<MultimediaCameraController>(device, resolution, m_newPicturePath);
    return nullptr;
}

/// The player of one network address on the multimedia backend.
class MultimediaVideoPlayer final : public MediaVideoPlayer {
public:
    explicit MultimediaVideoPlayer(QUrl url, QObject* parent = nullptr);
    ~MultimediaVideoPlayer() override;

    bool isInitialized() const override { return m_initialized; }
    void initialize() override;
    void play() override;
    void pause() override;
    void seekTo(qint64 milliseconds) override;
    bool isPlaying() const override;
    qint64 position() const override;
    qint64 duration() const override;
    QSize size() const override;

    const QImage& frame() const override { return m_frame; }
    const QUrl& url() const override { return m_url; }

private:
    void changed();

    QUrl m_url;
    // The player goes before the sink it paints into.
    QVideoSink m_sink;
    QMediaPlayer m_player;
    QImage m_frame;
    // Set by the first initialize(), so that later calls do not load the source again.
    bool m_started = false;
    // Set once the media has first loaded and never cleared, not even when seekTo() opens the
    // source again.
    bool m_initialized = false;
    // Set at the end of the media and cleared by play() and seekTo(); while it is set, position()
    // answers the full duration.
    bool m_atEnd = false;
};

MultimediaVideoPlayer::MultimediaVideoPlayer(QUrl url, QObject* parent)
    : MediaVideoPlayer(parent)
    , m_url(std::move(url)) {
    m_player.setVideoSink(&m_sink);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // The sink clears its frame when playback stops; the last picture stays on screen.
        if (!frame.isValid())
            return;
        QImage picture = devices::frameImage(frame);
        // A frame that could not be converted is skipped, which leaves the previous picture in
        // place.
        if (picture.isNull())
            return;
        m_frame = std::move(picture);
        if (onFrame)
            onFrame();
    });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            m_atEnd = true;
        // Loaded and buffered both count, whichever comes first. The flag makes this happen once:
        // opening the source again in seekTo() neither prerolls nor calls onInitialized a second
        // time.
        if (!m_initialized &&
            (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)) {
            // Set before pause() and the callbacks, since these can lead back into this object and
            // must find it initialized.
            m_initialized = true;
            // Preroll so the first picture shows before anyone plays.
            if (m_player.playbackState() == QMediaPlayer::StoppedState)
                m_player.pause();
            // Listeners hear of the initialization before the general change that follows.
            if (onInitialized)
                onInitialized();
        }
        changed();
    });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this] { changed(); });
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this] { changed(); });
    connect(&m_player, &QMediaPlayer::durationChanged, this, [this] { changed(); });
    // An error is only logged here; it does not mark the video as initialized.
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) {
                devices::log(QStringLiteral("Video ") + m_url.toString() + QStringLiteral(": ") + message,
                             QStringLiteral("webcam.Model"), true);
            });
}

MultimediaVideoPlayer::~MultimediaVideoPlayer() {
    // Stopping can send signals at once. With the callbacks emptied first, none of them reaches an
    // owner that is itself being torn down.
    onInitialized = {};
    onChange = {};
    onFrame = {};
    m_player.stop();
}

// Returns at once; loading goes on in the background and ends in the status handler, which calls
// onInitialized.
void MultimediaVideoPlayer::initialize() {
    if (m_started)
        return;
    m_started = true;
    m_player.setSource(m_url);
}

void MultimediaVideoPlayer::play() {
    // Cleared before playing, so that listeners called during play() no longer read the end
    // position.
    m_atEnd = false;
    m_player.play();
}

void MultimediaVideoPlayer::pause() {
    m_player.pause();
}

void MultimediaVideoPlayer::seekTo(qint64 milliseconds) {
    m_atEnd = false;
    // A finished stream goes back to its start by being opened again: one that cannot seek (WebM or MP4
    // over HTTP) would otherwise stay on its last picture, and say it plays when asked to.
    const bool finished = m_player.mediaStatus() == QMediaPlayer::EndOfMedia ||
                          (m_player.playbackState() == QMediaPlayer::StoppedState &&
                           m_player.duration() > 0 && m_player.position() >= m_player.duration());
    // With a duration of 8000 and the player stopped at 8000, seekTo(0) opens the source again,
    // while seekTo(3000) only sets the position. On a video that is still running, seekTo(-50)
    // becomes position 0.
    if (milliseconds <= 0 && finished) {
        // The source is emptied first so that setting the same address counts as a new source and
        // really loads it again.
        m_player.setSource(QUrl());
        m_player.setSource(m_url);
        // Opening again does not resume playback; the caller has to call play().
        return;
    }
    m_player.setPosition(std::max<qint64>(0, milliseconds));
}

bool MultimediaVideoPlayer::isPlaying() const {
    return m_player.playbackState() == QMediaPlayer::PlayingState;
}

qint64 MultimediaVideoPlayer::position() const {
    // At the end the player's own position may differ from the duration; answering the duration
    // lets a listener see the video as complete.
    return m_atEnd ? duration() : m_player.position();
}

qint64 MultimediaVideoPlayer::duration() const {
    return m_player.duration();
}

QSize MultimediaVideoPlayer::size() const {
    // The size from the metadata wins when it is usable, otherwise that of the last picture;
    // before either is known the answer is 0 x 0.
    const QSize resolution = m_player.metaData().value(QMediaMetaData::Resolution).toSize();
    if (resolution.isValid() && !resolution.isEmpty())
        return resolution;
    return m_frame.size();
}

// Status, state, position and duration changes all end here. The callback carries no values, so
// listeners read what they need from the getters.
void MultimediaVideoPlayer::changed() {
    if (onChange)
        onChange();
}

} // namespace

std::unique_ptr<ISoundPlayer> devices::makeSoundPlayer() {
    return std::make_unique<MediaSoundPlayer>();
}

std::unique_ptr<ICameraComponent> devices::makeCameraComponent(std::function<QString()> newPicturePath) {
    return std::make_unique<MultimediaCameraComponent>(std::move(newPicturePath));
}

// The player has no QObject parent, so the returned pointer is its only owner. Nothing is loaded
// until initialize() is called.
std::unique_ptr<MediaVideoPlayer> devices::makeVideoPlayer(const QUrl& url) {
    return std::make_unique<MultimediaVideoPlayer>(url);
}

} // namespace vyn
