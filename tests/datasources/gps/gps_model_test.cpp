// The GPS source and its receiver: fixes from a replayed NMEA log or a fake position service become
// rows, the lack of a fix a failure with code 400; the receiver runs one stream while anybody listens,
// and a fix reaches the listeners safely while they come and go.

#include "datasources/data_source_fixture.h"

#include "application/application_model.h"
#include "datasources/gps/gps_model.h"
#include "platform/device_fakes.h"
#include "platform/device_library.h"
#include "platform/position_service.h"
#include "token/jwt.h"

#include <QBuffer>
#include <QNmeaPositionInfoSource>
#include <QTest>

namespace vyn {
namespace {

/// An NMEA sentence with its checksum.
QByteArray sentence(const QByteArray& body) {
    // The checksum is the exclusive or of the characters between the dollar sign and the asterisk.
    quint8 sum = 0;
    for (const char c : body)
        sum ^= quint8(c);
    // Two hexadecimal digits are required, so a small sum is padded: the body AB gives 0x41 ^ 0x42
    // = 3 and the sentence $AB*03.
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

/// One fix as the receiver of a GPS device writes it: the recommended minimum and the fix data, at
/// `time` (hhmmss.ss) of 2024-05-01, at `latitude` (ddmm.mmm north) and `longitude` (dddmm.mmm east).
QByteArray fixAt(const QByteArray& time, const QByteArray& latitude, const QByteArray& longitude) {
    // Both sentences are needed for a complete fix: the first carries the date, 010524, and the
    // second the altitude, 545.4 metres. The A in the first and the 1 after the longitude in the
    // second mark the fix as valid.
    return sentence("GPRMC," + time + ",A," + latitude + ",N," + longitude + ",E,000.0,000.0,010524,,,A") +
           sentence("GPGGA," + time + "," + latitude + ",N," + longitude + ",E,1,08,0.9,545.4,M,46.9,M,,");
}

// Records what the receiver tells it, and can run a step of the test in the middle of a delivery.
class TestListener final : public IGpsListener {
public:
    void onGpsData(const std::optional<Payload>& fix) override {
        // -999 stands for being told that there is no fix, and -1 for a fix without a latitude.
        heard.append(fix ? fix->latitude.value_or(-1) : -999);
        // Runs after the value is recorded and while the receiver is still handing the fix round,
        // so it can change the list of listeners at that very moment.
        if (then)
            then();
    }
    QList<double> heard;
    std::function<void()> then;
};

class GpsTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        // The receiver is shared by the whole process, so a last fix or a listener from an earlier
        // test would otherwise show up in this one.
        Receiver::reset();
        log->entries.clear();
    }
    void TearDown() override {
        DataSourceTest::TearDown();
        Receiver::reset();
        // The current application is global as well, and a test that stops early may not have
        // cleared it.
        ApplicationModel::setCurrent(nullptr);
    }

    GpsModel* gps(const QString& attributes = {}) {
        return build<GpsModel>(QStringLiteral("<GPS id=\"g\" %1/>").arg(attributes));
    }

    static GeoPosition at(double latitude, double longitude) { return GeoPosition::at(latitude, longitude); }

    // The position service in use unless a test sets another one. Such a test has to put this one
    // back before its own service is destroyed.
    DeviceFakes devices;
};

TEST_F(GpsTest, AReplayedNmeaLogGivesRowsWithTheLatitudeTextAndTheEpoch) {
    // Three fixes a tenth of a second apart: the second lies 50 m from the first and is filtered out,
    // the third lies 200 m away.
    const QByteArray log = fixAt("120000.00", "4807.038", "01131.000") +
                           fixAt("120000.10", "4807.065", "01131.000") +
                           fixAt("120000.20", "4807.146", "01131.000");
    IDeviceLibrary* library = DeviceLibrary::get();
    ASSERT_NE(library, nullptr) << "the device library loads from the build folder";
    // The service gets a function that makes the position source. The log is captured by value so
    // that the function does not depend on the local variable.
    const std::unique_ptr<IPositionService> service = library->createPositionService([log] {
        // Simulation mode replays the sentences at the pace of their time stamps, here a tenth of
        // a second apart.
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        // The source is the buffer's parent, so the buffer is deleted together with it.
        auto* device = new QBuffer(source);
        device->setData(log);
        device->open(QIODevice::ReadOnly);
        source->setDevice(device);
        return source;
    });
    DeviceServices::setPosition(service.get());

    GpsModel* source = gps(QStringLiteral("queuetype=\"append\""));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(run(source->start()));
    // Waits up to ten seconds for the two rows expected; the pause that follows gives a fix that
    // should have been filtered out time to appear as a third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->rowcount() >= 2; }, 10000));
    QTest::qWait(300);
    // The service made above is destroyed at the end of this test, so the global pointer has to
    // leave it first.
    DeviceServices::setPosition(&devices.position);

    ASSERT_EQ(source->rowcount(), 2) << column(source->rows(), QStringLiteral("latitude")).toStdString();
    // Degrees and minutes become decimal degrees: 4807.038 is 48 + 7.038 / 60 = 48.1173, and
    // 4807.146 is 48.1191. The filtered fix, 4807.065, lies only 0.027 minutes or 50 m from the
    // first.
    const QStringList wanted{QStringLiteral("48.1173"), QStringLiteral("48.1191")};
    for (int i = 0; i < 2; ++i) {
        const ValueMap& row = source->rows()->at(i).asMap();
        const std::optional<double> latitude = S::toDouble(row.value(QStringLiteral("latitude")));
        ASSERT_TRUE(latitude);
        EXPECT_NEAR(*latitude, wanted[i].toDouble(), 1e-9);
        EXPECT_NEAR(*S::toDouble(row.value(QStringLiteral("longitude"))), 11.516667, 1e-6);
        EXPECT_EQ(row.value(QStringLiteral("altitude")), Value(QStringLiteral("545.4")));
        // The epoch is taken from the test's clock and not from the date and time in the
        // sentences.
        EXPECT_EQ(row.value(QStringLiteral("epoch")), Value(QString::number(clock.nowMillis())));
        EXPECT_EQ(row.value(QStringLiteral("time")), Value(Payload::timeText(clock.nowMillis())));
    }
    EXPECT_EQ(source->statuscode(), 200);
}

TEST_F(GpsTest, TheFirstStartBeforeAnyFixFailsWith400AndALaterSourceHearsTheLastFixAtOnce) {
    auto p = page(QStringLiteral("<GPS id=\"g\" onfail=\"failed()\"/><GPS id=\"h\"/>"));
    auto* first = sourceOf<GpsModel>(p, QStringLiteral("g"));
    auto* second = sourceOf<GpsModel>(p, QStringLiteral("h"));
    test::RecordingListener listener;
    first->registerDataListener(&listener);

    // Starting succeeds even without a fix; the lack of one is reported through the status, the
    // listener and the onfail event.
    EXPECT_TRUE(run(first->start()));
    settle();
    EXPECT_EQ(first->statuscode(), 400);
    EXPECT_EQ(first->status(), QStringLiteral("error"));
    EXPECT_EQ(listener.failures, 1);
    EXPECT_TRUE(events.contains(QStringLiteral("g: failed()")));
    // The failure does not close the stream, so a later fix can still put things right.
    EXPECT_EQ(devices.position.openStreams(), 1);
    EXPECT_TRUE(devices.position.lastHighAccuracy);
    EXPECT_EQ(devices.position.lastDistanceFilter, 100);

    // The first fix turns the status from 400 to 200 without another start.
    devices.position.move(at(52.5, 13.4));
    settle();
    EXPECT_EQ(first->statuscode(), 200);
    EXPECT_EQ(column(first->rows(), QStringLiteral("latitude")), QStringLiteral("52.5"));

    // No new fix arrives between this start and the checks, so the row comes from the last fix
    // that the receiver kept.
    run(second->start());
    settle();
    EXPECT_EQ(second->statuscode(), 200);
    EXPECT_EQ(column(second->rows(), QStringLiteral("latitude")), QStringLiteral("52.5"));
    // Both sources share one stream.
    EXPECT_EQ(devices.position.streamsOpened, 1);
}

TEST_F(GpsTest, TheStreamRunsWhileAnybodyListensAndTheLastFixSurvivesAStop) {
    auto p = page(QStringLiteral("<GPS id=\"g\"/>"));
    auto* source = sourceOf<GpsModel>(p, QStringLiteral("g"));
    TestListener twice;
    getReceiver().registerListener(&twice);
    // The second registration adds no listener, but each call answers at once with what is known,
    // which so far is that there is no fix. That gives two entries of -999.
    getReceiver().registerListener(&twice);
    EXPECT_EQ(getReceiver().listenerCount(), 1);
    EXPECT_EQ(twice.heard, (QList<double>{-999, -999}));

    run(source->start());
    settle();
    devices.position.move(at(1, 2));
    // Leaves the source as the only listener, so stopping it removes the last one and closes the
    // stream.
    getReceiver().removeListener(&twice);
    run(source->stop());
    EXPECT_FALSE(getReceiver().streaming());
    EXPECT_EQ(devices.position.openStreams(), 0);
    ASSERT_TRUE(getReceiver().lastFix());

    // Starting again opens a second stream, and the latitude is there without another move.
    run(source->start());
    settle();
    EXPECT_EQ(devices.position.streamsOpened, 2);
    EXPECT_EQ(column(source->rows(), QStringLiteral("latitude")), QStringLiteral("1.0"));
}

TEST_F(GpsTest, AStartThatCannotReadAPositionOpensNoStreamAndLogsNothing) {
    // A way for the start to fail: a change made to the fake service, and the number of permission
    // requests expected from it.
    struct Case {
        const char* name;
        std::function<void(FakePositionService&)> arrange;
        int permissionRequests;
    };
    // Permission is asked for only where it is denied, and then once. With the services off or no
    // position to be had, no request is made.
    const std::vector<Case> cases{
        {"services off", [](FakePositionService& s) { s.enabled = false; }, 0},
        {"denied twice",
         [](FakePositionService& s) { s.permission = s.requestAnswer = LocationPermission::Denied; }, 1},
        {"denied for ever",
         [](FakePositionService& s) {
             s.permission = LocationPermission::Denied;
             s.requestAnswer = LocationPermission::DeniedForever;
         },
         1},
        {"no position", [](FakePositionService& s) { s.current.reset(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with an empty receiver, so neither a stream nor a fix carries over from
        // the one before.
        Receiver::reset();
        FakePositionService service;
        c.arrange(service);
        DeviceServices::setPosition(&service);
        log->entries.clear();
        TestListener listener;
        getReceiver().registerListener(&listener);
        settle();
        EXPECT_EQ(service.openStreams(), 0);
        EXPECT_EQ(service.permissionRequests, c.permissionRequests);
        // The listener hears once, on joining, that there is no fix, and the failed start adds
        // nothing to that.
        EXPECT_EQ(listener.heard, QList<double>{-999});
        EXPECT_TRUE(log->entries.isEmpty()) << log->entries.join(QLatin1Char('\n')).toStdString();
        // The listener is a local of this pass, so it has to be taken off the receiver before it
        // is destroyed.
        getReceiver().removeListener(&listener);
    }
    // The services used in the loop no longer exist, so the fixture's own is put back before
    // anything asks for a position.
    DeviceServices::setPosition(&devices.position);

    // A permission granted on request opens the stream.
    Receiver::reset();
    devices.position.permission = LocationPermission::Denied;
    TestListener listener;
    getReceiver().registerListener(&listener);
    settle();
    EXPECT_EQ(devices.position.openStreams(), 1);
    getReceiver().removeListener(&listener);
}

TEST_F(GpsTest, ListenersThatComeAndGoDuringAFixAreSafe) {
    TestListener first;
    TestListener leaving;
    TestListener joining;
    getReceiver().registerListener(&first);
    getReceiver().registerListener(&leaving);
    settle();
    // This runs while the fix is being delivered, before the turn of the second listener.
    first.then = [&] {
        getReceiver().removeListener(&leaving);
        getReceiver().registerListener(&joining);
    };
    // The first listener hears 10 and removes the second before its turn. The third joins, gets 10
    // as the last known fix, and is not served again in the same round.
    devices.position.move(at(10, 20));
    // The one that left hears nothing more; the one that joined heard the fix on joining, once.
    EXPECT_EQ(first.heard, (QList<double>{-999, 10}));
    EXPECT_EQ(leaving.heard, QList<double>{-999});
    EXPECT_EQ(joining.heard, QList<double>{10});
    EXPECT_TRUE(log->entries.isEmpty()) << log->entries.join(QLatin1Char('\n')).toStdString();
    // Cleared so that nothing later can change the list through this function, which refers to the
    // locals of the test.
    first.then = {};
    for (TestListener* l : {&first, &joining})
        getReceiver().removeListener(l);
}

TEST_F(GpsTest, ADisabledSourceIgnoresFixesAndLeavesItsBusyFlagAlone) {
    GpsModel* source = gps(QStringLiteral("enabled=\"false\""));
    test::RecordingListener listener;
    source->registerDataListener(&listener);
    run(source->start());
    // The fix arrives after the start, and the source publishes no row, reports no failure and
    // raises no busy flag for it.
    devices.position.move(at(3, 4));
    settle();
    EXPECT_FALSE(source->rows());
    EXPECT_EQ(source->status(), QStringLiteral("idle"));
    EXPECT_TRUE(listener.busyFlags.isEmpty());
    EXPECT_EQ(listener.failures, 0);
}

TEST_F(GpsTest, AFixCarriesTheSignedInUserAndNoUserLeavesBothKeysEmpty) {
    GpsModel* source = gps();
    run(source->start());
    devices.position.move(at(5, 6));
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("user")), QString());
    EXPECT_EQ(column(source->rows(), QStringLiteral("username")), QString());
    // Without a user the keys are still in the row, with empty values, so a page can bind them
    // either way.
    EXPECT_TRUE(source->rows()->at(0).asMap().contains(QStringLiteral("user")));

    // Tokens use the URL form of base64 without the padding at the end.
    const auto base64 = [](const QByteArray& json) {
        return QString::fromLatin1(
            json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    auto application = ApplicationModel::create(nullptr, QStringLiteral("http://127.0.0.1:9/app"));
    // The key and name in the second part of the token are what the user and username columns show
    // below.
    ASSERT_TRUE(
        application->user().logon(Jwt(base64(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
                                      base64(R"({"key":"u-17","name":"Ann"})") + QStringLiteral(".c2ln"))));
    ApplicationModel::setCurrent(application);
    // A further fix is needed, because the user is put into a row when its fix is handled; the row
    // from the earlier fix was made without one.
    devices.position.move(at(6, 6));
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("user")), QStringLiteral("u-17"));
    EXPECT_EQ(column(source->rows(), QStringLiteral("username")), QStringLiteral("Ann"));
    // The application stops being the current one before it is disposed, so nothing can reach it
    // through the global pointer afterwards.
    ApplicationModel::setCurrent(nullptr);
    application->dispose();
}

TEST(PayloadTest, AbsentFieldsMapToZerosAndSerialiseToNothing) {
    const Payload empty;
    // Held in a variable of its own because the row below is a reference into it.
    const Value mapped = empty.map();
    const ValueMap& row = mapped.asMap();
    EXPECT_EQ(row.keys(), (QStringList{"accuracy", "latitude", "longitude", "altitude", "speed",
                                       "speedaccuracy", "heading", "epoch", "time", "user", "username"}));
    // Absent measurements become the text 0.0 while the epoch, a whole number, becomes 0.
    for (const char* real :
         {"accuracy", "latitude", "longitude", "altitude", "speed", "speedaccuracy", "heading"})
        EXPECT_EQ(row.value(QLatin1String(real)), Value(QStringLiteral("0.0"))) << real;
    EXPECT_EQ(row.value(QStringLiteral("epoch")), Value(QStringLiteral("0")));
    for (const char* text : {"time", "user", "username"})
        EXPECT_EQ(row.value(QLatin1String(text)), Value(QString(QLatin1String("")))) << text;

    pugi::xml_document doc;
    pugi::xml_node answer = doc.append_child("ANSWER");
    answer.append_attribute("id").set_value("q1");
    empty.serialize(answer);
    // Only the id set above is left: an absent field writes no attribute, whereas in the map it
    // appears as a zero or an empty text.
    EXPECT_EQ(std::distance(answer.attributes().begin(), answer.attributes().end()), 1);
}

TEST(PayloadTest, AnAnswerStampSerialisesExactlyItsFieldsAndTheTime) {
    Payload stamp;
    stamp.latitude = 45.5;
    stamp.longitude = -73.25;
    stamp.altitude = 30;
    stamp.epoch = 1700000000123;
    stamp.user = QStringLiteral("u-1");
    stamp.username = QStringLiteral("Bo");
    pugi::xml_document doc;
    pugi::xml_node answer = doc.append_child("ANSWER");
    answer.append_attribute("id").set_value("q1");
    stamp.serialize(answer);
    // Collects the attributes in the order written, so the comparison covers names, values and
    // order. Accuracy, speed, speed accuracy and heading were not set and must not appear.
    QStringList written;
    for (const pugi::xml_attribute& a : answer.attributes())
        written << QString::fromUtf8(a.name()) + QLatin1Char('=') + QString::fromUtf8(a.value());
    // Whole numbers get a decimal, so 30 is written as 30.0. The time is not a field of its own
    // but follows from the epoch in local time, so it is computed here and the test passes in any
    // time zone.
    EXPECT_EQ(written, (QStringList{"id=q1", "latitude=45.5", "longitude=-73.25", "altitude=30.0",
                                    "epoch=1700000000123",
                                    "time=" + QDateTime::fromMSecsSinceEpoch(1700000000123)
                                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                    "user=u-1", "username=Bo"}));
}

} // namespace
} // namespace vyn
