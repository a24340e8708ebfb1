// The barcode-wedge source: the wedge reader opens its two channels once, asks for the scan profile,
// triggers a scan at every start and turns each scan event into one row; a missing host component is
// logged and nothing else.

#include "datasources/data_source_fixture.h"

#include "datasources/zebra/zebra_model.h"
#include "platform/device_fakes.h"

namespace vyn {
namespace {

const QString kScan = QStringLiteral("co.tarnwick.vyn/scan");
const QString kCommand = QStringLiteral("co.tarnwick.vyn/command");

// The two-argument arg() fills both places in one pass, so a %2 inside a barcode stays as it is.
// Nothing is escaped: a quote or backslash in either text would break the JSON.
QString scanEvent(const QString& barcode, const QString& format) {
    return QStringLiteral(R"({"barcode":"%1","format":"%2"})").arg(barcode, format);
}

class ZebraTest : public test::DataSourceTest {
protected:
    // The reader is one shared instance, so what it keeps from an earlier test has to go before a
    // test counts channels, commands and listeners. The log is emptied last, so that the size
    // checks start from zero.
    void SetUp() override {
        DataSourceTest::SetUp();
        ZebraReader::reset();
        log->entries.clear();
    }
    void TearDown() override {
        DataSourceTest::TearDown();
        ZebraReader::reset();
    }

    ZebraModel* zebra(const QString& attributes = {}) {
        return build<ZebraModel>(QStringLiteral("<ZEBRA id=\"z\" %1/>").arg(attributes));
    }

    /// The fields of the first row, "name=value" joined by commas.
    static QString firstRow(const std::optional<Data>& rows) {
        if (!rows)
            return QStringLiteral("<none>");
        QStringList fields;
        const ValueMap& map = rows->at(0).asMap();
        // The fields come in the order of the map's keys, so the expected texts pin that order
        // too; a value with no text form shows as nothing after the equals sign.
        for (const QString& key : map.keys())
            fields << key + QLatin1Char('=') + S::toStr(map.value(key)).value_or(QString());
        return fields.join(QLatin1Char(','));
    }

    DeviceFakes devices;
};

TEST_F(ZebraTest, AScanBecomesOneRowWithTheFormatName) {
    struct Case {
        QString event;
        QString row;
    };
    // The format loses its outer blanks and its label-type- prefix, in either letter case, and
    // ends in lower case. A name the reader does not know, or none, gives unknown. display keeps
    // the scanned text while barcode is trimmed, so the padded scan differs between the two; an
    // event without a barcode still gives a row.
    const std::vector<Case> cases{
        {scanEvent("ABC", "LABEL-TYPE-EAN13"), "type=0,format=ean13,display=ABC,barcode=ABC"},
        {scanEvent("q", "label-type-qrcode"), "type=0,format=qrcode,display=q,barcode=q"},
        {scanEvent("g", "LABEL-TYPE-GS1-DATABAR"), "type=0,format=unknown,display=g,barcode=g"},
        {scanEvent("n", ""), "type=0,format=unknown,display=n,barcode=n"},
        {QStringLiteral(R"({"format":" LABEL-TYPE-DATAMATRIX "})"),
         "type=0,format=datamatrix,display=,barcode="},
        {scanEvent("pad  ", "LABEL-TYPE-CODE128"), "type=0,format=code128,display=pad  ,barcode=pad"},
        {QStringLiteral(R"({"barcode":12345,"format":"LABEL-TYPE-UPCA"})"),
         "type=0,format=upca,display=12345,barcode=12345"},
    };
    ZebraModel* source = zebra();
    EXPECT_TRUE(run(source->start()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        devices.channels.broadcast(kScan, c.event);
        settle();
        EXPECT_EQ(firstRow(source->rows()), c.row);
        EXPECT_EQ(source->rowcount(), 1);
        EXPECT_EQ(source->statuscode(), 200);
    }
}

TEST_F(ZebraTest, MalformedEmptyAndOversizedEventsAreDropped) {
    ZebraModel* source = zebra();
    test::RecordingListener listener;
    source->registerDataListener(&listener);
    run(source->start());
    // The last barcode alone is as long as the limit, so the JSON around it takes that event over
    // it.
    for (const QString& event :
         {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{}"),
          QStringLiteral("\"text\""),
          scanEvent(QString(ZebraReader::kMaxEventLength, QLatin1Char('x')), "LABEL-TYPE-EAN13")})
        devices.channels.broadcast(kScan, event);
    devices.channels.broadcastError(kScan, QStringLiteral("scanner jammed"));
    settle();
    EXPECT_TRUE(listener.deliveries.isEmpty());
    EXPECT_FALSE(source->rows());
    EXPECT_EQ(log->entries.size(), 1) << log->entries.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ZebraTest, TheProfileIsCreatedOnceAndEveryStartTriggersAScan) {
    auto p = page(QStringLiteral("<ZEBRA id=\"a\"/><ZEBRA id=\"b\" enabled=\"false\"/>"));
    auto* a = sourceOf<ZebraModel>(p, QStringLiteral("a"));
    auto* b = sourceOf<ZebraModel>(p, QStringLiteral("b"));
    EXPECT_EQ(a->autoexecute(), true);
    run(a->start());
    run(b->start());
    run(a->start());
    settle();
    EXPECT_EQ(devices.channels.opened, (QStringList{"method " + kCommand, "event " + kScan}));
    const QString profile =
        kCommand +
        QStringLiteral(
            R"( ZEBRA {"command":"com.symbol.datawedge.api.CREATEPROFILE","parameter":"co.tarnwick.vyn"})");
    const QString trigger =
        kCommand +
        QStringLiteral(
            R"( ZEBRA {"command":"com.symbol.datawedge.api.SOFT_SCAN_TRIGGER","parameter":"START_SCANNING"})");
    // Three starts, one of them by the disabled source, give three triggers, but the profile goes
    // out once, ahead of the first trigger.
    EXPECT_EQ(devices.channels.calls, (QStringList{profile, trigger, trigger, trigger}));
    // The second start of a must not register it again, or one scan would reach it twice.
    EXPECT_EQ(ZebraReader::instance().listenerCount(), 2);

    // Both sources hear the scan; the disabled one publishes nothing but stays registered.
    devices.channels.broadcast(kScan, scanEvent("X", "LABEL-TYPE-EAN8"));
    settle();
    EXPECT_EQ(a->rowcount(), 1);
    EXPECT_EQ(b->rowcount(), 0);

    run(a->stop());
    run(b->stop());
    EXPECT_EQ(ZebraReader::instance().listenerCount(), 0);
    // Stopping sends no command, so the count stays at one profile and three triggers. The reader
    // also keeps its own listener on the scan channel with no source left.
    EXPECT_EQ(devices.channels.calls.size(), 4);
    EXPECT_EQ(devices.channels.listeners(kScan), 1);
    EXPECT_EQ(build<ZebraModel>(QStringLiteral("<ZEBRA id=\"c\" autoexecute=\"false\"/>"))->autoexecute(),
              false);
}

TEST_F(ZebraTest, WithoutAHostComponentEachCommandIsLoggedAndTheSourceStillAnswersTrue) {
    DeviceServices::setChannels(nullptr);
    ZebraModel* source = zebra();
    EXPECT_TRUE(run(source->start()));
    EXPECT_TRUE(run(source->start()));
    settle();
    // Two starts make three failed commands: the profile once and one trigger for each start.
    EXPECT_EQ(log->entries.count(QStringLiteral("error: Zebra Wedge Error")), 3);
    EXPECT_EQ(log->entries.size(), 6) << log->entries.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(source->status(), QStringLiteral("idle"));
    // The checks above are EXPECTs, which do not leave the test, so the fake channels are put back
    // before teardown.
    DeviceServices::setChannels(&devices.channels);
}

} // namespace
} // namespace vyn
