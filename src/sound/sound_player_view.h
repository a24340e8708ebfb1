#pragma once

#include "platform/platform_services.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace vyn {

/// The platform's audio player (kept with the views because it links the multimedia module). One
/// player serves the whole program; it is made on the first sound and kept.
class MediaSoundPlayer final : public ISoundPlayer {
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;

    QCoro::Task<bool> play(QUrl source) override;
    void stop() override;

private:
    void ensurePlayer();
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

} // namespace vyn
