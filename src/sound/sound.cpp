#include "sound/sound.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "platform/platform_services.h"

#include <QUrl>

#include <memory>
#include <vector>

namespace vyn {

namespace {

/// Pending stops. Each is kept until it fires: a later sound does not cancel it, so it stops whatever
/// plays then.
std::vector<std::unique_ptr<TimerHandle>>& pendingStops() {
    static std::vector<std::unique_ptr<TimerHandle>> stops;
    return stops;
}

QCoro::Task<> play(QUrl source, qint64 seconds, QString caller) {
    if (!source.isValid() || source.isEmpty()) {
        Log::exception(QStringLiteral("Not a playable address"), caller);
        co_return;
    }
    if (!co_await PlatformServices::soundPlayer().play(source)) {
        Log::exception(QStringLiteral("The sound could not be played"), caller);
        co_return;
    }
    if (seconds > 0) {
        auto& stops = pendingStops();
        std::erase_if(stops,
                      [](const std::unique_ptr<TimerHandle>& stop) { return !stop || !stop->isActive(); });
        stops.push_back(
            Clock::instance().singleShot(seconds * 1000, [] { PlatformServices::soundPlayer().stop(); }));
    }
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
