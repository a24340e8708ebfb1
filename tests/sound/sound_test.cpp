/*
 * Checks when sounds start, stop and fail, using a fake player that lists its calls and a clock
 * moved by hand, so no test really waits. A test first lets the start finish through
 * QCoro::waitFor and then advances the clock in milliseconds.
 */
#include "sound/sound.h"

#include "helper/log.h"
#include "platform/platform_fakes.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

class RecordingSink final : public ILogSink {
public:
    void record(const QString& type, const QString&, const QString& caller) override {
        entries.append(type + QLatin1Char(' ') + caller);
    }
    QStringList entries;
};

class SoundTest : public ::testing::Test {
protected:
    // The sink is shared by the whole process, so the one replaced is kept and put back
    // afterwards.
    void SetUp() override { previous = Log::setSink(sink); }
    void TearDown() override { Log::setSink(previous); }
    test::FakeClock clock;
    PlatformFakes fakes;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<ILogSink> previous;
};

TEST_F(SoundTest, ASoundWithSecondsIsStoppedThatLongAfterItStarted) {
    QCoro::waitFor(Sound::playLocal(QStringLiteral("/assets/audio/beep.mp3"), 2));
    // One millisecond short of 2 s, so only the play may be listed; the next step reaches 2000.
    clock.advance(1999);
    EXPECT_EQ(fakes.soundPlayer.calls, QStringList{QStringLiteral("play file:///assets/audio/beep.mp3")});
    clock.advance(1);
    EXPECT_EQ(fakes.soundPlayer.calls.last(), QStringLiteral("stop"));
}

TEST_F(SoundTest, AnEarlierStopCutsALaterSoundAndZeroSecondsPlaysToTheEnd) {
    QCoro::waitFor(Sound::playLocal(QStringLiteral("/a.mp3"), 2));
    clock.advance(1000);
    // Starts at 1000 ms and sets no stop itself; the first sound's stop, due at 2000 ms, ends it.
    QCoro::waitFor(Sound::playRemote(QStringLiteral("http://127.0.0.1/b.mp3"), 0));
    clock.advance(1000);
    EXPECT_EQ(fakes.soundPlayer.calls,
              (QStringList{QStringLiteral("play file:///a.mp3"),
                           QStringLiteral("play http://127.0.0.1/b.mp3"), QStringLiteral("stop")}));
    clock.advance(60'000);
    EXPECT_EQ(fakes.soundPlayer.calls.size(), 3);
}

TEST_F(SoundTest, ASoundThatCannotPlayIsLoggedWithItsPath) {
    fakes.soundPlayer.unplayable = {QUrl::fromLocalFile(QStringLiteral("/missing.mp3"))};
    QCoro::waitFor(Sound::playLocal(QStringLiteral("/missing.mp3"), 2));
    clock.advance(5000);
    EXPECT_EQ(sink->entries, QStringList{QStringLiteral("exception playLocal(/missing.mp3)")});
    EXPECT_FALSE(fakes.soundPlayer.calls.contains(QStringLiteral("stop")));
}

} // namespace
} // namespace vyn
