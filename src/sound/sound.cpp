/*
 * Plays a sound from a file or a web address and can stop it after a time. Both methods turn their
 * text into a URL and share play(), which logs a failure under the caller's text and ends
 * normally, so the awaiting code gets no error.
 */
#include "sound/sound.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "platform/platform_services.h"

#include <QUrl>

namespace vyn {

namespace {

QCoro::Task<> play(QUrl source, qint64 seconds, QString caller) {
    if (!source.isValid() || source.isEmpty()) {
        Log::exception(QStringLiteral("Not a playable address"), caller);
        co_return;
    }
    // MediaSoundPlayer answers once the sound has started or failed, so loading time does not use
    // up the seconds.
    if (!co_await PlatformServices::soundPlayer().play(source)) {
        Log::exception(QStringLiteral("The sound could not be played"), caller);
        co_return;
    }
    // Nothing cancels the stop: a later sound does not, so it stops whatever plays then.
    if (seconds > 0)
        Clock::instance().after(seconds * 1000, [] { PlatformServices::soundPlayer().stop(); });
}

} // namespace

QCoro::Task<> Sound::playLocal(QString path, qint64 seconds) {
    co_await play(QUrl::fromLocalFile(path), seconds, QStringLiteral("playLocal(") + path + QLatin1Char(')'));
}

QCoro::Task<> Sound::playRemote(QString address, qint64 seconds) {
    co_await play(QUrl(address, QUrl::StrictMode), seconds,
                  QStringLiteral("playRemote(") + address + QLatin1Char(')'));
}

} // namespace vyn
