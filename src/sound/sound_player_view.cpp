/*
 * Plays sounds through one QMediaPlayer that is made at the first play() and used again. play()
 * drops the running sound, sets the new source and waits in PlayingStarted until the player tells
 * how the start went; stop() before the first sound does nothing.
 */
#include "sound/sound_player_view.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

#include <coroutine>

namespace vyn {

namespace {

/// Resumes once the player plays or gives up on the source; answers whether it plays.
struct PlayingStarted {
    QMediaPlayer* player;
    bool playing = false;
    QMetaObject::Connection state;
    QMetaObject::Connection error;
    QMetaObject::Connection status;

    // The player may have started or failed inside play() already. Its signal would then be past,
    // so the state is read first and the coroutine goes on without suspending.
    bool await_ready() {
        playing = player->playbackState() == QMediaPlayer::PlayingState;
        return playing || player->error() != QMediaPlayer::NoError;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        // Several signals can report one failure, so the three connections are cut before the
        // coroutine resumes: it must not be resumed twice. resume() comes last because the awaiter
        // may be gone when it returns.
        const auto finish = [this, handle](bool started) {
            QObject::disconnect(state);
            QObject::disconnect(error);
            QObject::disconnect(status);
            playing = started;
            handle.resume();
        };
        state = QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                                 [finish](QMediaPlayer::PlaybackState s) {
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

} // namespace

MediaSoundPlayer::MediaSoundPlayer() = default;
MediaSoundPlayer::~MediaSoundPlayer() = default;

void MediaSoundPlayer::ensurePlayer() {
    if (m_player)
        return;
    m_player = std::make_unique<QMediaPlayer>();
    m_output = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_output.get());
}

QCoro::Task<bool> MediaSoundPlayer::play(QUrl source) {
    ensurePlayer();
    // Looked at again after the wait: a start counts only while the player still exists.
    QPointer<QMediaPlayer> player = m_player.get();
    player->stop();
    player->setSource(source);
    player->play();
    const bool started = co_await PlayingStarted{player.data(), false, {}, {}, {}};
    co_return started&& player;
}

void MediaSoundPlayer::stop() {
    if (m_player)
        m_player->stop();
}

} // namespace vyn
