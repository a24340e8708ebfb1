/*
 * Checks the services through which the program reaches the desktop: links, files, clipboard,
 * dialogs, sound, device information and quitting. Without an installed implementation a call has
 * no effect and returns a plain "no" or an empty value. PlatformFakes installs recording fakes for
 * as long as the object lives, so a test creates it first, drives the code through
 * PlatformServices and then reads the fakes' records.
 */
#include "platform/platform_fakes.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Waits for the dialog's task and returns the index of the chosen button, or -1 when the dialog
// was dismissed or none could be shown.
int showDialog(DialogRequest request) {
    return QCoro::waitFor(PlatformServices::dialogs().show(nullptr, std::move(request)));
}

TEST(PlatformServicesTest, NothingInstalledMeansNothingHappens) {
    EXPECT_FALSE(PlatformServices::urlLauncher().openUrl(QUrl(QStringLiteral("https://example.com/"))));
    EXPECT_FALSE(PlatformServices::fileOpener().openFile(QStringLiteral("/tmp/x.txt")));
    PlatformServices::clipboard().setText(QStringLiteral("lost"));
    // The text set just before is gone: without an installed clipboard nothing is kept.
    EXPECT_EQ(PlatformServices::clipboard().text(), QString());
    EXPECT_EQ(showDialog({QStringLiteral("info"), QStringLiteral("Title"), {}, {QStringLiteral("OK")}}), -1);
    EXPECT_FALSE(QCoro::waitFor(PlatformServices::soundPlayer().play(QUrl(QStringLiteral("file:///a.mp3")))));
    EXPECT_EQ(PlatformServices::deviceInfo().platformName(), PlatformServices::builtPlatformName());
    EXPECT_FALSE(PlatformServices::deviceInfo().isMobile());
}

TEST(PlatformServicesTest, FakesAreInstalledForTheirLifetimeOnly) {
    {
        PlatformFakes fakes;
        EXPECT_TRUE(PlatformServices::urlLauncher().openUrl(QUrl(QStringLiteral("mailto:a@b.c"))));
        EXPECT_EQ(fakes.urlLauncher.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:a@b.c"))});
        PlatformServices::clipboard().setText(QStringLiteral("kept"));
        EXPECT_EQ(fakes.clipboard.text(), QStringLiteral("kept"));
        PlatformServices::programControl().quit();
        EXPECT_EQ(fakes.programControl.quitCount, 1);
    }
    // The same address was accepted inside the block; the end of the block destroyed the fakes and
    // brought the defaults back.
    EXPECT_FALSE(PlatformServices::urlLauncher().openUrl(QUrl(QStringLiteral("mailto:a@b.c"))));
    EXPECT_EQ(PlatformServices::clipboard().text(), QString());
}

TEST(PlatformServicesTest, FakeDialogsAnswerQueuedIndexesThenDismiss) {
    PlatformFakes fakes;
    // Answers are used up from the front, one for each dialog: 1, then 0. The third dialog finds
    // none left and counts as dismissed, yet its request is recorded like the others.
    fakes.dialogs.answers = {1, 0};
    const DialogRequest request{QStringLiteral("warning"),
                                QStringLiteral("Sure?"),
                                QStringLiteral("It goes."),
                                {QStringLiteral("No"), QStringLiteral("Yes")}};
    EXPECT_EQ(showDialog(request), 1);
    EXPECT_EQ(showDialog(request), 0);
    EXPECT_EQ(showDialog(request), -1);
    ASSERT_EQ(fakes.dialogs.requests.size(), 3);
    EXPECT_EQ(fakes.dialogs.requests[0].buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(fakes.dialogs.requests[0].description, QStringLiteral("It goes."));
}

TEST(PlatformServicesTest, FakeSoundPlayerRecordsPlaysAndStopsInOrder) {
    PlatformFakes fakes;
    const QUrl good(QStringLiteral("file:///assets/audio/beep.mp3"));
    const QUrl bad(QStringLiteral("file:///missing.mp3"));
    // A listed address makes play() return false, but the call still appears in the record.
    fakes.soundPlayer.unplayable = {bad};
    EXPECT_TRUE(QCoro::waitFor(PlatformServices::soundPlayer().play(good)));
    PlatformServices::soundPlayer().stop();
    EXPECT_FALSE(QCoro::waitFor(PlatformServices::soundPlayer().play(bad)));
    EXPECT_EQ(fakes.soundPlayer.calls,
              (QStringList{QStringLiteral("play file:///assets/audio/beep.mp3"), QStringLiteral("stop"),
                           QStringLiteral("play file:///missing.mp3")}));
}

TEST(PlatformServicesTest, FakeDeviceTellsItsPointerListener) {
    PlatformFakes fakes;
    int heard = 0;
    PlatformServices::deviceInfo().setPointerListener([&] { ++heard; });
    fakes.deviceInfo.notifyPointerChange();
    // The listener refers to a local variable, so it is removed before the test ends. The second
    // notification shows that an empty listener is accepted and that the old one is no longer
    // called.
    PlatformServices::deviceInfo().setPointerListener({});
    fakes.deviceInfo.notifyPointerChange();
    EXPECT_EQ(heard, 1);
}

} // namespace
} // namespace vyn
