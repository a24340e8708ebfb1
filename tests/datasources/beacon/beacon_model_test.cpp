// The beacon source and its scanner: iBeacon advertisements from a fake radio become rows, filtered by
// major, minor and distance and ordered nearest first, with the age of each sighting; the scanner is
// prepared once and ranges while anybody listens.

#include "datasources/data_source_fixture.h"

#include "datasources/beacon/beacon_model.h"
#include "platform/device_fakes.h"
#include "platform/platform_fakes.h"

#include <QUuid>

namespace vyn {
namespace {

// Written in upper case without braces, the form in which IBeacon::parse returns it, so results
// can be compared with it directly.
const QString kUuid = QStringLiteral("E2C56DB5-DFFB-48D2-B060-D0F5A71096E0");

/// An advertisement of an iBeacon with `uuid`, `major` and `minor`, sending -59 dBm at one metre and
/// heard with `rssi`.
BleAdvertisement advert(const QString& mac, int rssi, qint64 major = 1, qint64 minor = 2,
                        const QString& uuid = kUuid, int power = -59) {
    // The record is 23 bytes: this two-byte prefix, 16 for the UUID, two each for major and minor,
    // and one for the power. The explicit length takes exactly the two prefix bytes.
    QByteArray record("\x02\x15", 2);
    record.append(QUuid::fromString(uuid).toRfc4122());
    // Major and minor go in with the high byte first: 513 is 0x0201 and becomes the bytes 2 and 1.
    record.append(char(major >> 8)).append(char(major & 0xFF));
    record.append(char(minor >> 8)).append(char(minor & 0xFF));
    // The power is a signed byte, so -59 survives the trip through char.
    record.append(char(qint8(power)));
    BleAdvertisement a;
    a.address = mac;
    a.rssi = rssi;
    a.manufacturerData.insert(IBeacon::kCompanyId, record);
    return a;
}

// Builds an already parsed sighting for tests that skip the radio. Without a mac the address stays
// unset rather than empty, which matters for ages: only a beacon with an address is recognised
// again.
Beacon at(double distance, const QString& mac = {}) {
    Beacon b;
    b.proximityUuid = kUuid;
    b.distance = distance;
    if (!mac.isEmpty())
        b.macAddress = mac;
    return b;
}

// Runs each test against a fake radio and a freshly reset BeaconReader. The reader is one instance
// shared by all sources, so its scan, regions and preparation would otherwise carry over from one
// test to the next.
class BeaconTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        BeaconReader::reset();
        // Cleared last, so that tests comparing the whole log see only entries made after the
        // setup.
        log->entries.clear();
    }
    void TearDown() override {
        DataSourceTest::TearDown();
        BeaconReader::reset();
    }

    BeaconModel* beacon(const QString& attributes = {}) {
        return build<BeaconModel>(QStringLiteral("<BEACON id=\"b\" %1/>").arg(attributes));
    }

    // As a member it exists before SetUp runs and outlives TearDown, so both resets of the reader
    // happen with the fakes in place.
    DeviceFakes devices;
};

TEST(IBeaconTest, AnAdvertisementIsReadAndItsDistanceEstimated) {
    // The expected distances fit 10^((power - rssi) / 20) rounded to two decimals: -65 against -59
    // gives 10^0.3 = 1.995, hence 2.0. Major 513 needs both of its bytes, so swapped bytes would
    // show.
    const std::optional<Beacon> b = IBeacon::parse(advert(QStringLiteral("AA:BB"), -65, 513, 7));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->proximityUuid, kUuid);
    EXPECT_EQ(b->macAddress, QStringLiteral("AA:BB"));
    EXPECT_EQ(b->major, 513);
    EXPECT_EQ(b->minor, 7);
    EXPECT_EQ(b->rssi, -65);
    EXPECT_EQ(b->txPower, -59);
    EXPECT_DOUBLE_EQ(b->distance, 2.0);

    struct Case {
        qint64 rssi;
        double metres;
    };
    // Twenty dBm below the reference power is ten times the distance, and six above it is about
    // half. A signal of 0, or none at all, gives 0.0, which counts as unknown proximity further
    // down.
    for (const Case& c : {Case{-59, 1.0}, Case{-79, 10.0}, Case{-53, 0.5}, Case{0, 0.0}})
        EXPECT_DOUBLE_EQ(IBeacon::estimateDistance(c.rssi, -59), c.metres) << c.rssi;
    EXPECT_EQ(IBeacon::estimateDistance(std::nullopt, -59), 0.0);

    // Three near misses must be refused: the same bytes under another company id, a record one
    // byte short and a wrong first byte. An advertisement without an address still parses, but
    // leaves macAddress unset.
    BleAdvertisement other = advert({}, -60);
    other.manufacturerData = {{0x0059, other.manufacturerData.value(IBeacon::kCompanyId)}};
    EXPECT_FALSE(IBeacon::parse(other));
    BleAdvertisement shortRecord = advert({}, -60);
    shortRecord.manufacturerData[IBeacon::kCompanyId].chop(1);
    EXPECT_FALSE(IBeacon::parse(shortRecord));
    BleAdvertisement notIBeacon = advert({}, -60);
    notIBeacon.manufacturerData[IBeacon::kCompanyId][0] = 0x12;
    EXPECT_FALSE(IBeacon::parse(notIBeacon));
    EXPECT_FALSE(IBeacon::parse(advert({}, -60))->macAddress);

    // The values 2.99 and 3 pin the border between near and far: exactly 3 metres is already far.
    for (const auto& [distance, name] : std::vector<std::pair<double, QString>>{
             {0, "unknown"}, {0.5, "immediate"}, {2.99, "near"}, {3, "far"}})
        EXPECT_EQ(IBeacon::name(IBeacon::proximityOf(distance)), name) << distance;
}

TEST_F(BeaconTest, BeaconsAtSeveralDistancesComeOutFilteredAndNearestFirst) {
    BeaconModel* source = beacon(QStringLiteral("distance=\"3\""));
    EXPECT_TRUE(run(source->start()));
    settle();
    ASSERT_EQ(devices.bleScanner.runningScans(), 1);
    // With -59 dBm at one metre, these signals stand for 2.0, about 5.01, 0.5, 1.0 and 1.12
    // metres. The limit of 3 drops AA:02, and the other four are sorted.
    devices.bleScanner.deliver({advert("AA:01", -65), advert("AA:02", -73), advert("AA:03", -53),
                                advert("AA:04", -59), advert("AA:05", -60, 1, 2, QString(), -59)});
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("distance")), QStringLiteral("0.5,1.0,1.12,2.0"));
    EXPECT_EQ(column(source->rows(), QStringLiteral("macaddress")),
              QStringLiteral("AA:03,AA:04,AA:05,AA:01"));
    const ValueMap& nearest = source->rows()->at(0).asMap();
    EXPECT_EQ(nearest.keys(), (QStringList{"id", "epoch", "age", "macaddress", "rssi", "power", "minor",
                                           "major", "distance", "proximity"}));
    EXPECT_EQ(nearest.value(QStringLiteral("id")), Value(kUuid));
    // These fields are published as text. The epoch is the test clock's time, which has not moved
    // since the sighting, so the age is 0.
    EXPECT_EQ(nearest.value(QStringLiteral("epoch")), Value(QString::number(clock.nowMillis())));
    EXPECT_EQ(nearest.value(QStringLiteral("age")), Value(QStringLiteral("0")));
    EXPECT_EQ(nearest.value(QStringLiteral("rssi")), Value(QStringLiteral("-53")));
    EXPECT_EQ(nearest.value(QStringLiteral("power")), Value(QStringLiteral("-59")));
    EXPECT_EQ(nearest.value(QStringLiteral("major")), Value(QStringLiteral("1")));
    EXPECT_EQ(nearest.value(QStringLiteral("minor")), Value(QStringLiteral("2")));
    EXPECT_EQ(column(source->rows(), QStringLiteral("proximity")),
              QStringLiteral("Proximity.immediate,Proximity.near,Proximity.near,Proximity.near"));
    EXPECT_EQ(source->statuscode(), std::nullopt);
}

TEST_F(BeaconTest, TheFiltersKeepTheMatchingBeaconsAndOneBeaconIsPublishedAsIs) {
    struct Case {
        const char* attributes;
        QList<Beacon> batch;
        const char* distances;
    };
    auto tagged = [](double distance, qint64 major, qint64 minor) {
        Beacon b = at(distance);
        b.major = major;
        b.minor = minor;
        return b;
    };
    // The distance limit is inclusive: with 2, the beacon at 2.0 stays and 2.1 goes, and one at 0
    // is kept and sorts first. Major and minor must both match when both are given. A limit of 2.6
    // becomes 3, so 2.9 stays and 3.4 goes, while " 2.4 " becomes 2 despite its spaces.
    const std::vector<Case> cases{
        {"distance=\"2\"", {at(0.4), at(1.9), at(2.0), at(2.1), at(0)}, "0.0,0.4,1.9,2.0"},
        {"major=\"7\"", {tagged(3, 7, 1), tagged(1, 8, 1), tagged(2, 7, 2)}, "2.0,3.0"},
        {"major=\"7\" minor=\"2\"", {tagged(3, 7, 1), tagged(2, 7, 2)}, "2.0"},
        {"", {at(5), at(1)}, "1.0,5.0"},
        {"", {at(9)}, "9.0"},
        {"distance=\"1\"", {at(5), at(2)}, ""},
        // A distance with decimals is read as the nearest whole number.
        {"distance=\"2.6\"", {at(3.4), at(0.4), at(2.9)}, "0.4,2.9"},
        {"distance=\" 2.4 \"", {at(2.1), at(1.9)}, "1.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        BeaconModel* source = beacon(QLatin1String(c.attributes));
        // Handing the batch straight to the source leaves out the scanner and reader, so only
        // filtering and ordering are tested.
        source->onBeaconData(c.batch);
        settle();
        EXPECT_EQ(column(source->rows(), QStringLiteral("distance")), QLatin1String(c.distances).isEmpty()
                                                                          ? QStringLiteral("<none>")
                                                                          : QLatin1String(c.distances));
        EXPECT_EQ(source->status(), QStringLiteral("success"));
    }
}

TEST_F(BeaconTest, BoundFiltersFollowTheirBindings) {
    const auto p =
        page(QStringLiteral(R"x(<VARIABLE id="range" value="2"/><VARIABLE id="group" value="7"/>)x"
                            R"x(<BEACON id="b" distance="{range.value}" major="{group.value}"/>)x"));
    auto* source = sourceOf<BeaconModel>(p, QStringLiteral("b"));
    ASSERT_TRUE(source);
    const auto tagged = [](double distance, qint64 major) {
        Beacon b = at(distance);
        b.major = major;
        return b;
    };
    // The same batch is delivered after each change of the variables, so any difference in the
    // rows comes from the filters. With range 2 and group 7, the beacon at 2.5 is too far and the
    // one at 1 has the wrong major.
    const QList<Beacon> batch{tagged(0.5, 7), tagged(1.5, 7), tagged(2.5, 7), tagged(1, 8)};
    source->onBeaconData(batch);
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("distance")), QStringLiteral("0.5,1.5"));

    p->scope()->setObservable(QStringLiteral("range.value"), Value(QStringLiteral("1")));
    source->onBeaconData(batch);
    settle();
    EXPECT_EQ(source->distance(), 1);
    EXPECT_EQ(column(source->rows(), QStringLiteral("distance")), QStringLiteral("0.5"));

    // A distance with decimals is read as a whole number, as the written one is.
    p->scope()->setObservable(QStringLiteral("range.value"), Value(QStringLiteral("2.6")));
    // The limit 2.6 becomes 3 and the group changes to 8, which leaves only the beacon at 1 metre,
    // although all four are within range.
    p->scope()->setObservable(QStringLiteral("group.value"), Value(QStringLiteral("8")));
    source->onBeaconData(batch);
    settle();
    EXPECT_EQ(source->distance(), 3);
    EXPECT_EQ(column(source->rows(), QStringLiteral("distance")), QStringLiteral("1.0"));
}

TEST_F(BeaconTest, OnlyTheFirstEmptyBatchAfterBeaconsIsPublished) {
    BeaconModel* source = beacon();
    test::RecordingListener listener;
    source->registerDataListener(&listener);
    // No beacon has been seen yet, so an empty batch is no news and the listener hears nothing.
    source->onBeaconData({});
    settle();
    EXPECT_TRUE(listener.deliveries.isEmpty());
    source->onBeaconData({at(1)});
    // This empty batch reports that the beacon is gone and clears the rows; the next one changes
    // nothing and is swallowed. That makes two deliveries: one with the beacon and one without.
    source->onBeaconData({});
    source->onBeaconData({});
    settle();
    ASSERT_EQ(listener.deliveries.size(), 2);
    EXPECT_EQ(source->rowcount(), 0);
}

// Age is the time in milliseconds since a beacon was first sighted, tracked by its address. A
// beacon without an address cannot be matched to an earlier sighting, so its age stays 0.
TEST_F(BeaconTest, ASightingAgesWhileTheBeaconStaysAndStartsAfreshAfterFifteenSecondsAway) {
    BeaconModel* source = beacon();
    source->onBeaconData({at(1, QStringLiteral("M1")), at(2, QStringLiteral("M1")), at(3)});
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("age")), QStringLiteral("0,0,0"));
    // Ten steps of one second keep M1 in view without a long gap, so its age adds up to 10000.
    for (int second = 0; second < 10; ++second) {
        clock.advance(1000);
        source->onBeaconData({at(1, QStringLiteral("M1")), at(3)});
    }
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("age")), QStringLiteral("10000,0"));
    // Sixteen seconds pass the fifteen-second limit. A batch without M1 comes first, and M1 then
    // returns with age 0 instead of 26000.
    clock.advance(16000);
    source->onBeaconData({at(3)});
    source->onBeaconData({at(1, QStringLiteral("M1"))});
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("age")), QStringLiteral("0"));
}

// Both sources share one reader: the first start prepares the radio and begins the scan, and the
// second joins it. The scan ends only when the last listener leaves.
TEST_F(BeaconTest, TheScannerIsPreparedOnceAndRangesWhileAnybodyListens) {
    auto p = page(QStringLiteral("<BEACON id=\"a\"/><BEACON id=\"b\"/>"));
    auto* first = sourceOf<BeaconModel>(p, QStringLiteral("a"));
    auto* second = sourceOf<BeaconModel>(p, QStringLiteral("b"));
    run(first->start());
    run(second->start());
    settle();
    EXPECT_EQ(devices.bleScanner.initializations, 1);
    EXPECT_EQ(devices.bleScanner.scansStarted, 1);
    ASSERT_EQ(BeaconReader::instance().regions().size(), 1);
    EXPECT_EQ(BeaconReader::instance().regions().front().identifier, QStringLiteral("com.beacon"));
    // A region without a UUID is not limited to one, so beacons of any UUID are ranged.
    EXPECT_FALSE(BeaconReader::instance().regions().front().proximityUuid);

    devices.bleScanner.deliver({advert("AA:01", -59)});
    settle();
    EXPECT_EQ(first->rowcount(), 1);
    EXPECT_EQ(second->rowcount(), 1);

    // A failure reported in the middle of a scan must neither end it nor reach the log. The scan
    // is still running after the first source stops, and the log is still empty at the end.
    devices.bleScanner.fail(QStringLiteral("radio hiccup"));
    run(first->stop());
    EXPECT_EQ(devices.bleScanner.runningScans(), 1);
    run(second->stop());
    EXPECT_EQ(devices.bleScanner.runningScans(), 0);
    // Starting again after everybody has left opens a second scan but reuses the earlier
    // preparation, so initializations stays at 1.
    run(first->start());
    settle();
    EXPECT_EQ(devices.bleScanner.scansStarted, 2);
    EXPECT_EQ(devices.bleScanner.initializations, 1);
    EXPECT_TRUE(log->entries.isEmpty()) << log->entries.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BeaconTest, OnIosOnlyTheAirlocateRegionIsRanged) {
    PlatformFakes platform;
    // The platform name has to be set before the source starts, because the regions to range are
    // chosen with it.
    platform.deviceInfo.name = QStringLiteral("ios");
    BeaconModel* source = beacon();
    run(source->start());
    settle();
    // Both advertisements are equally strong and differ in UUID, so only the region can account
    // for AA:02 being left out.
    devices.bleScanner.deliver(
        {advert("AA:01", -59),
         advert("AA:02", -59, 1, 2, QStringLiteral("11111111-2222-3333-4444-555555555555"))});
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("macaddress")), QStringLiteral("AA:01"));
    EXPECT_EQ(BeaconReader::instance().regions().front().identifier, QStringLiteral("Apple Airlocate"));
}

TEST_F(BeaconTest, WithoutAnAdapterOneToastAndOneErrorThenSilence) {
    // Set before either source starts, so the first attempt to prepare the radio already fails.
    // Both starts still report true, and the second adds no further toast or log entry.
    devices.bleScanner.initializeFailure = QStringLiteral("No Bluetooth adapter is available");
    auto p = page(QStringLiteral("<BEACON id=\"a\"/><BEACON id=\"b\"/>"));
    EXPECT_TRUE(run(sourceOf<BeaconModel>(p, QStringLiteral("a"))->start()));
    EXPECT_TRUE(run(sourceOf<BeaconModel>(p, QStringLiteral("b"))->start()));
    settle();
    EXPECT_EQ(services.toasts,
              QStringList{QStringLiteral("Beacons detection is not supported on this platform")});
    EXPECT_EQ(log->entries.join(QLatin1Char('\n')),
              QStringLiteral(
                  "error: Error initializing beacon scanner. Error is No Bluetooth adapter is available"));
    EXPECT_EQ(devices.bleScanner.scansStarted, 0);
    EXPECT_EQ(BeaconReader::instance().ready(), false);
}

} // namespace
} // namespace vyn
