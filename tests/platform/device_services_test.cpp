// The device services: what the program has when nothing is installed, the distance filter of a
// position stream, and the fake NFC reader whose polls wait for the test.

#include "platform/device_fakes.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <gtest/gtest.h>

namespace vyn {
namespace {

template <class T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

/// The failure `task` ends with ("" for none): the code of a tag service's failure, else its text.
template <class T> QCoro::Task<QString> failureOf(QCoro::Task<T> task) {
    try {
        co_await task;
    } catch (const NfcServiceError& e) {
        co_return e.code();
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

TEST(DeviceServicesTest, NothingInstalledMeansNoDeviceAnswers) {
    EXPECT_FALSE(wait(DeviceServices::position().serviceEnabled()));
    EXPECT_FALSE(wait(DeviceServices::position().currentPosition()));
    EXPECT_EQ(wait(failureOf(DeviceServices::bleScanner().initialize())),
              QStringLiteral("No Bluetooth adapter is available"));
    EXPECT_EQ(wait(failureOf(DeviceServices::nfcTags().poll({}))), QStringLiteral("503"));
    const auto commands = DeviceServices::channels().methodChannel(QStringLiteral("host/command"));
    EXPECT_EQ(wait(failureOf(commands->invokeMethod(QStringLiteral("ZEBRA"), QStringLiteral("{}")))),
              QStringLiteral("No host component answers ZEBRA on the channel host/command"));
    bool heard = false;
    const auto subscription =
        DeviceServices::channels()
            .eventChannel(QStringLiteral("host/scan"))
            ->listen([&](const QString&) { heard = true; }, [&](const QString&) { heard = true; });
    EXPECT_NE(subscription, nullptr);
    EXPECT_FALSE(heard);
}

TEST(DeviceServicesTest, AStreamDeliversAPositionOnlyAfterItMovedFarEnough) {
    // 0.001 degrees of latitude are about 111 metres.
    const std::vector<std::pair<double, bool>> moves{
        {48.0, true}, {48.0004, false}, {48.00085, false}, {48.00095, true}, {48.0, true}};
    DistanceFilter filter(100);
    for (const auto& [latitude, passes] : moves)
        EXPECT_EQ(filter.accept(GeoPosition::at(latitude, 11.0)), passes) << latitude;
    EXPECT_FALSE(filter.accept(GeoPosition{}));
    EXPECT_NEAR(DistanceFilter::distance(0, 0, 0, 1), 111195, 1);

    DistanceFilter everything(0);
    EXPECT_TRUE(everything.accept(GeoPosition::at(1.0, 1.0)));
    EXPECT_TRUE(everything.accept(GeoPosition::at(1.0, 1.0)));
}

TEST(DeviceServicesTest, AFakePollWaitsForTheTagTheTestPresents) {
    DeviceFakes devices;
    QCoro::Task<NfcTag> polling = DeviceServices::nfcTags().poll({});
    QCoreApplication::processEvents();
    EXPECT_EQ(devices.nfcTags.waitingPolls(), 1);
    devices.nfcTags.present(NfcTag{NfcTagType::Iso15693, QStringLiteral("T1"), {}, true, true});
    EXPECT_EQ(wait(std::move(polling)).id, QStringLiteral("T1"));

    // An answer given before the poll waits for the next poll.
    devices.nfcTags.failPoll(QStringLiteral("408"), QStringLiteral("timed out"));
    EXPECT_EQ(wait(failureOf(DeviceServices::nfcTags().poll({}))), QStringLiteral("408"));
}

} // namespace
} // namespace vyn
