// Pages whose texts and event strings follow the device sources: what a scanner or a tag hands over is
// shown and passed on as it was read, and a page opened again while positions flow listens once.

#include "support/page_window.h"

#include "datasources/beacon/beacon_reader.h"
#include "datasources/gps/receiver.h"
#include "datasources/nfc/ndef.h"
#include "datasources/nfc/nfc_reader.h"
#include "datasources/zebra/zebra_reader.h"
#include "platform/device_fakes.h"
#include "platform/platform_fakes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vyn {
namespace {

// Shows small markup pages, feeds them readings through fake devices and compares the texts bound
// on the page with what went in. The static readers are reset on both sides of a test, so that no
// source or listener carries over. Both tests keep one order: show the page, pump frames so that
// its sources start, push a reading through `devices`, pump again, then read the values.
const QString kScan = QStringLiteral("co.tarnwick.vyn/scan");

class DevicePageTest : public test::PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        resetReaders();
        platform.deviceInfo.mobile = true;
        platform.deviceInfo.name = QStringLiteral("android");
    }
    void TearDown() override {
        PageWindowTest::TearDown();
        resetReaders();
    }
    static void resetReaders() {
        Receiver::reset();
        BeaconReader::reset();
        ZebraReader::reset();
        nfc::Reader::reset();
    }
    // Five frames are a fixed budget rather than a wait for a condition: a chain of bindings that
    // needed more would fail the expectations, not hang.
    void settle() {
        for (int i = 0; i < 5; ++i)
            frame();
    }

    PlatformFakes platform;
    DeviceFakes devices;
};

TEST_F(DevicePageTest, ScansAndTagsAreShownAsReadAndNeverRunOrResolved) {
    showPage(QStringLiteral(R"X(<VYN>
        <ZEBRA id="wedge" onsuccess="set('scanned.value', '{wedge.data.barcode}')"/>
        <NFC id="tag" autoexecute="true" onsuccess="set('tagged.value', '{tag.payload}')"/>
        <VAR id="scanned" value=""/>
        <VAR id="tagged" value=""/>
        <VAR id="hacked" value="no"/>
        <COLUMN>
          <TEXT id="shown" value="[{wedge.data.barcode}] [{tag.payload}]"/>
        </COLUMN></VYN>)X"));
    settle();
    // Put into the event string as plain text, the first reading would give `set('scanned.value',
    // 'a'); set('hacked.value', 'yes'); ('')` and run a second call. The others would resolve to
    // `no`, evaluate to `yes` or to a sum, or lose their tab and control character on the way.
    const QStringList readings{
        QStringLiteral("a'); set('hacked.value', 'yes'); ('"),
        QStringLiteral("{hacked.value}"),
        QStringLiteral("=concat('y', 'es')"),
        QStringLiteral("eval(1+1)"),
        QStringLiteral("<b>bold</b>\t\x01"),
    };
    for (const QString& reading : readings) {
        SCOPED_TRACE(reading.toStdString());
        // QJsonDocument escapes the quotes and control characters, so the message stays valid JSON
        // whatever the reading holds.
        const QJsonObject scan{{QStringLiteral("barcode"), reading},
                               {QStringLiteral("format"), QStringLiteral("LABEL-TYPE-QRCODE")}};
        devices.channels.broadcast(kScan,
                                   QString::fromUtf8(QJsonDocument(scan).toJson(QJsonDocument::Compact)));
        devices.nfcTags.present(NfcTag{NfcTagType::MifareUltralight, QStringLiteral("04:A2"), {}, true, true},
                                {Ndef::textRecord(reading)});
        settle();
        EXPECT_EQ(value(QStringLiteral("shown.value")),
                  QLatin1Char('[') + reading + QStringLiteral("] [") + reading + QLatin1Char(']'));
        EXPECT_EQ(value(QStringLiteral("scanned.value")), reading);
        EXPECT_EQ(value(QStringLiteral("tagged.value")), reading);
        EXPECT_EQ(value(QStringLiteral("hacked.value")), QStringLiteral("no"));
    }
}

TEST_F(DevicePageTest, APositionPageOpenedAgainWhileFixesFlowListensOnceAndShowsTheLastFix) {
    const QString markup = QStringLiteral(R"(<VYN>
        <GPS id="gps" autoexecute="true"/>
        <TEXT id="where" value="{gps.status} at {gps.data.latitude}"/></VYN>)");
    showPage(markup);
    settle();
    EXPECT_EQ(value(QStringLiteral("where.value")), QStringLiteral("error at "));
    devices.position.move(GeoPosition::at(52.5, 13.25));
    settle();
    EXPECT_EQ(value(QStringLiteral("where.value")), QStringLiteral("success at 52.5"));
    // The device moves while the page shown before still listens, and then the page is opened
    // again; round 2 expects 54.5. A listener left behind by the old page would raise the count to
    // 2.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        devices.position.move(GeoPosition::at(52.5 + i, 13.25));
        showPage(markup);
        settle();
        EXPECT_EQ(value(QStringLiteral("where.value")), QStringLiteral("success at %1").arg(52.5 + i));
        EXPECT_EQ(Receiver::existing()->listenerCount(), 1);
        EXPECT_EQ(devices.position.openStreams(), 1);
    }
    page()->dispose();
    EXPECT_EQ(Receiver::existing()->listenerCount(), 0);
    EXPECT_EQ(devices.position.openStreams(), 0) << "nobody listens: the stream is closed";
}

} // namespace
} // namespace vyn
