/*
 * Checks how the program decides that it is connected and when it says so. The decision is a pure
 * function of the reachability and the interface list, so a table can test it without a network.
 * The monitors, the platform's and the fake one, are watched through a signal spy: their first
 * report is delivered by the event loop, so a listener attached right after construction still
 * gets it. The last test swaps the factory behind Connectivity::create and puts the default back.
 */
#include "platform/connectivity.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vyn {
namespace {

using Interface = NetworkConnectivity::Interface;

// Offline needs both facts: a Disconnected backend and an interface that is up and is not
// loopback. With Disconnected, {loopback, cableDown} stays connected, while {loopback, cableUp} is
// offline.
TEST(ConnectivityTest, OnlyADisconnectedBackendWithAnotherInterfaceUpMeansOffline) {
    const Interface loopback{true, true};
    const Interface cableUp{false, true};
    const Interface cableDown{false, false};
    const struct {
        Reachability reachability;
        QList<Interface> interfaces;
        bool connected;
    } cases[] = {
        {Reachability::Online, {loopback, cableUp}, true},
        {Reachability::Site, {loopback, cableUp}, true},
        {Reachability::Local, {loopback}, true},
        {Reachability::Unknown, {}, true},
        {Reachability::Unknown, {loopback, cableDown}, true},
        // Only loopback: the machine's own servers are the network.
        {Reachability::Disconnected, {loopback}, true},
        {Reachability::Disconnected, {loopback, cableDown}, true},
        // An interface is up yet nothing is reachable: a pulled cable, a Wi-Fi without a network.
        {Reachability::Disconnected, {loopback, cableUp}, false},
        {Reachability::Disconnected, {cableDown, cableUp}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkConnectivity::decide(c.reachability, c.interfaces), c.connected)
            << int(c.reachability) << " with " << c.interfaces.size() << " interfaces";
}

TEST(ConnectivityTest, ThePlatformMonitorReportsAConnectionHere) {
    // Every machine these tests run on reaches at least its own loopback servers.
    const auto monitor = Connectivity::create();
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->isConnected());

    QSignalSpy reports(monitor.get(), &Connectivity::connectedChanged);
    EXPECT_TRUE(reports.isEmpty()) << "the first report waits for the event loop";
    // Waits up to two seconds, since the platform's backend may need a while before the report
    // comes.
    ASSERT_TRUE(reports.wait(2000));
    EXPECT_EQ(reports.first().first().toBool(), true);
}

TEST(ConnectivityTest, ThePlatformMonitorLoadsItsBackendOnlyWhenItFollows) {
    NetworkConnectivity monitor;
    QSignalSpy reports(&monitor, &Connectivity::connectedChanged);
    EXPECT_FALSE(monitor.isFollowing());
    EXPECT_TRUE(monitor.isConnected()) << "a status not yet known counts as connected";

    monitor.follow();
    EXPECT_TRUE(monitor.isFollowing());
    EXPECT_NE(QNetworkInformation::instance(), nullptr) << "following loads the backend";
    EXPECT_TRUE(monitor.isConnected());
    // Following reports the status at once; the queued first report then repeats nothing, nor does a
    // second call.
    monitor.follow();
    // Runs the first report that was queued at construction. The count of 1 shows that it was
    // dropped as a repeat of what follow() had already reported.
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().first().toBool());
}

TEST(ConnectivityTest, FakeReportsOnceAndThenEveryChange) {
    FakeConnectivity monitor(false);
    QSignalSpy reports(&monitor, &Connectivity::connectedChanged);
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports[0][0].toBool());

    // Of these four calls two change the state: false repeats the start, true is the second
    // report, the next true repeats it, and the last false is the third.
    monitor.setConnected(false);
    monitor.setConnected(true);
    monitor.setConnected(true);
    monitor.setConnected(false);
    ASSERT_EQ(reports.size(), 3);
    EXPECT_TRUE(reports[1][0].toBool());
    EXPECT_FALSE(reports[2][0].toBool());
    EXPECT_FALSE(monitor.isConnected());
}

TEST(ConnectivityTest, AnInstalledFactoryMakesTheMonitor) {
    Connectivity::setFactory([] { return std::make_unique<FakeConnectivity>(false); });
    const auto monitor = Connectivity::create();
    // The factory outlives the test, so it is cleared here; the last check relies on that to get
    // the platform's monitor again.
    Connectivity::setFactory({});
    EXPECT_NE(dynamic_cast<FakeConnectivity*>(monitor.get()), nullptr);
    EXPECT_FALSE(monitor->isConnected());
    EXPECT_NE(dynamic_cast<NetworkConnectivity*>(Connectivity::create().get()), nullptr);
}

} // namespace
} // namespace vyn
