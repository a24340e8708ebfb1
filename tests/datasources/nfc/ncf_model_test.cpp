// The NFC source: on a desktop every call only toasts; on a mobile device (a fake tag service behind
// it) a reading source turns each tag into rows and a writing source writes a cleaned text record and
// answers with its event strings and status messages.

#include "datasources/data_source_fixture.h"

#include "datasources/nfc/ncf_model.h"
#include "datasources/nfc/ndef.h"
#include "helper/uri.h"
#include "platform/device_fakes.h"
#include "platform/platform_fakes.h"

namespace vyn {
namespace {

// Used both as the toast and as the status message, so the two are checked against one text.
const QString kUnavailable = QStringLiteral("NFC is only available on mobile devices");

// Builds a tag with both of its flags set. The default id is the serial that the row tests expect.
NfcTag tagOf(NfcTagType type, const QString& id = QStringLiteral("04:A2:11"), const QString& standard = {}) {
    return NfcTag{type, id, standard, true, true};
}

// Puts the source in front of a fake tag service. A test presents a tag or fails a poll, lets the
// event loop settle and then looks at the source's rows, the polls made and the records written.
// All reading sources share one nfc::Reader, so it is reset before and after each test; otherwise
// its polling and its listeners would carry over into the next.
class NfcTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        nfc::Reader::reset();
        // Mobile is the starting point here; the desktop test switches it off again.
        platform.deviceInfo.mobile = true;
        platform.deviceInfo.name = QStringLiteral("android");
        // Pages live under their application's address, against which a message reads as an address.
        URI::setCurrentDomain(QStringLiteral("https://example.com/app"));
        // Drops what setting up has logged, so tests that search the log find their own entries.
        log->entries.clear();
    }
    void TearDown() override {
        DataSourceTest::TearDown();
        nfc::Reader::reset();
        URI::setCurrentDomain(QString());
    }

    NcfModel* nfcSource(const QString& attributes = {}) {
        return build<NcfModel>(QStringLiteral("<NFC id=\"n\" %1/>").arg(attributes));
    }

    /// Presents a tag holding one text record of `text`.
    void presentText(const QString& text, const QString& id = QStringLiteral("04:A2:11")) {
        // Answers the waiting poll with the tag, or the next poll if none waits; settle() then
        // lets the rows be published.
        devices.nfcTags.present(tagOf(NfcTagType::MifareUltralight, id), {Ndef::textRecord(text)});
        settle();
    }

    PlatformFakes platform;
    DeviceFakes devices;
};

TEST_F(NfcTest, OnADesktopEveryCallToastsAndNothingReachesTheReader) {
    platform.deviceInfo.mobile = false;
    platform.deviceInfo.name = QStringLiteral("linux");
    NcfModel* source = nfcSource();
    // start() answers true although nothing can be read, while the calls by name below answer
    // false.
    EXPECT_TRUE(run(source->start()));
    EXPECT_EQ(services.toasts, QStringList{kUnavailable});
    for (const char* call : {"read", "start", "write", "stop"}) {
        EXPECT_EQ(run(source->execute(QStringLiteral("page"), QLatin1String(call),
                                      Value::list({Value(QStringLiteral("x"))}))),
                  Value(false))
            << call;
        EXPECT_EQ(source->statusmessage(), kUnavailable);
    }
    // One toast from start() and one from each of the four calls.
    EXPECT_EQ(services.toasts.size(), 5);
    EXPECT_TRUE(devices.nfcTags.polls.isEmpty());
    // None of the calls even created the shared reader.
    EXPECT_FALSE(nfc::Reader::existing());
}

TEST_F(NfcTest, EachMessageBecomesRows) {
    // The text on the tag and the rows expected from it, with rows joined by "|".
    struct Case {
        QString message;
        QString wanted;
    };
    // Each row as its fields "name=value" joined by "&".
    const std::vector<Case> cases{
        {QStringLiteral(R"([{"a":"1"},{"a":"2"}])"), QStringLiteral("a=1|a=2")},
        {QStringLiteral("a=1&b=2"), QStringLiteral("a=1&b=2&payload=a=1&b=2&serial=04:A2:11")},
        {QStringLiteral("x=1&serial=S"), QStringLiteral("x=1&serial=S&payload=x=1&serial=S")},
        {QStringLiteral("hello"), QStringLiteral("hello=&payload=hello&serial=04:A2:11")},
    };
    NcfModel* source = nfcSource();
    EXPECT_TRUE(run(source->start()));
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Approach an NFC tag to Read"));
    // A JSON list gives its own rows and nothing more. Other text is read as name=value pairs,
    // with payload and serial added; a serial in the text wins over the tag's id, as in the third
    // case. A bare word becomes a field with an empty value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        presentText(c.message);
        QStringList rows;
        const std::optional<Data> data = source->rows();
        ASSERT_TRUE(data);
        for (const Value& row : *data) {
            QStringList fields;
            // The map gives its keys in the order they were set, which is why payload and serial
            // stand last in the expected texts.
            const ValueMap& map = row.asMap();
            for (const QString& key : map.keys())
                fields << key + QLatin1Char('=') + S::toStr(map.value(key)).value_or(QString());
            rows << fields.join(QLatin1Char('&'));
        }
        EXPECT_EQ(rows.join(QLatin1Char('|')), c.wanted);
        EXPECT_EQ(source->payload(), c.message);
        // The source's own serial is the tag's id even when the row carries another one from the
        // text.
        EXPECT_EQ(source->serial(), QStringLiteral("04:A2:11"));
        EXPECT_EQ(source->statuscode(), 200);
    }
    EXPECT_EQ(source->received(), 4);
    // Polling has resumed after the fourth tag, with one poll waiting and not one per tag read.
    EXPECT_EQ(devices.nfcTags.waitingPolls(), 1);
}

TEST_F(NfcTest, TwoReadingSourcesBothHearEveryReadAndLeavingEndsThePolling) {
    auto p = page(QStringLiteral("<NFC id=\"a\"/><NFC id=\"b\"/>"));
    auto* a = sourceOf<NcfModel>(p, QStringLiteral("a"));
    auto* b = sourceOf<NcfModel>(p, QStringLiteral("b"));
    run(a->start());
    run(b->start());
    // The second source joins the poll that is already waiting instead of starting its own.
    EXPECT_EQ(devices.nfcTags.polls.size(), 1);
    EXPECT_EQ(devices.nfcTags.polls.front().timeoutMs, 20000);
    presentText(QStringLiteral("one"));
    EXPECT_EQ(a->received(), 1);
    EXPECT_EQ(b->received(), 1);

    // Both leave while a poll waits: that poll delivers nothing, and no poll follows it.
    run(a->stop());
    run(b->stop());
    // This tag answers the poll still waiting from before the sources left.
    presentText(QStringLiteral("two"));
    EXPECT_EQ(a->received(), 1);
    EXPECT_EQ(b->received(), 1);
    // The first poll and the one that followed the tag "one"; none was added after the sources had
    // left.
    EXPECT_EQ(devices.nfcTags.polls.size(), 2);
    EXPECT_FALSE(nfc::Reader::instance().polling());
}

TEST_F(NfcTest, TagsAreReadByTheirType) {
    // Maps each command sent to a tag to the reply the fake gives. A tag type that takes two
    // commands has its replies joined by a space in the payload.
    devices.nfcTags.responses = {{QStringLiteral("00B0950000"), QStringLiteral("9000")},
                                 {QStringLiteral("00A4040009A00000000386980701"), QStringLiteral("6A82")},
                                 {QStringLiteral("060080080100"), QStringLiteral("0101")},
                                 {QStringLiteral("00A4040006D27600012401"), QStringLiteral("9001")}};
    NcfModel* source = nfcSource();
    run(source->start());
    // A tag without NDEF records and the payload its replies should add up to.
    struct Case {
        NfcTag tag;
        QString payload;
    };
    const std::vector<Case> cases{
        {tagOf(NfcTagType::Iso7816, QStringLiteral("B1"), QStringLiteral("ISO 14443-4 (Type B)")),
         QStringLiteral("9000 6A82")},
        {tagOf(NfcTagType::Iso18092, QStringLiteral("F1")), QStringLiteral("0101")},
        {tagOf(NfcTagType::WebUsb, QStringLiteral("W1")), QStringLiteral("9001")},
    };
    for (const Case& c : cases) {
        devices.nfcTags.present(c.tag);
        settle();
        EXPECT_EQ(source->payload(), c.payload);
        EXPECT_EQ(source->serial(), c.tag.id);
    }
    // Two text records: the message is what follows the first "text=".
    devices.nfcTags.present(
        tagOf(NfcTagType::Iso15693, QStringLiteral("V1")),
        {Ndef::textRecord(QStringLiteral("first")), Ndef::textRecord(QStringLiteral("second"))});
    settle();
    // The records are described one per line and joined, then everything up to the first "text="
    // is cut. The second record therefore keeps its description.
    EXPECT_EQ(source->payload(), QStringLiteral("first\nText: languageCode=en encoding=UTF-8 text=second"));

    // A tag of another type, and an NDEF tag without records, give nothing; polling goes on.
    const qint64 before = source->received();
    devices.nfcTags.present(tagOf(NfcTagType::MifareDesfire, QStringLiteral("D1")));
    settle();
    devices.nfcTags.present(tagOf(NfcTagType::MifareClassic, QStringLiteral("C1")));
    settle();
    // Neither tag counts as received. The unknown type is logged as a warning, the missing records
    // as an exception.
    EXPECT_EQ(source->received(), before);
    EXPECT_TRUE(log->entries.contains(QStringLiteral("warning: Unhandled NFC tag type")));
    EXPECT_TRUE(log->entries.contains(QStringLiteral("exception: The tag holds no NDEF records")));
    EXPECT_EQ(devices.nfcTags.waitingPolls(), 1);
}

TEST_F(NfcTest, AFailingPollIsRetriedAfterAPauseAndACancelEndsTheLoop) {
    NcfModel* source = nfcSource();
    // Set before the source starts, so the first poll meets the failure.
    devices.nfcTags.failPoll(QStringLiteral("500"), QStringLiteral("reader busy"));
    run(source->start());
    settle();
    // The failure came at once: the next poll waits for the pause instead of spinning.
    EXPECT_EQ(devices.nfcTags.polls.size(), 1);
    // Uses the reader's own constant, so the test follows when the pause is changed.
    clock.advance(nfc::Reader::kRetryDelayMs);
    settle();
    EXPECT_EQ(devices.nfcTags.polls.size(), 2);

    // A time-out has waited already: polling resumes at once.
    devices.nfcTags.failPoll(QStringLiteral("408"), QStringLiteral("timed out"));
    settle();
    EXPECT_EQ(devices.nfcTags.polls.size(), 3);

    // 409 means the poll was cancelled, which ends the loop. The clock then moves on by 5000 ms to
    // show that no retry is waiting.
    devices.nfcTags.failPoll(QStringLiteral("409"), QStringLiteral("cancelled"));
    settle();
    clock.advance(5000);
    settle();
    EXPECT_EQ(devices.nfcTags.polls.size(), 3);
    EXPECT_FALSE(nfc::Reader::instance().polling());
    EXPECT_EQ(source->received(), 0);

    // The next registration polls again.
    run(source->start());
    EXPECT_EQ(devices.nfcTags.polls.size(), 4);
}

TEST_F(NfcTest, AWriteEventWritesTheCleanedTextRunsTheSuccessStringsAndRestarts) {
    NcfModel* source =
        nfcSource(QStringLiteral("onsuccess=\"ok()\" onwritesuccess=\"written()\" onfail=\"bad()\""));
    // The task is kept and not waited for, because it cannot finish before a tag is presented.
    // Markup, line break and tab are removed from the value, so "<b>H\ni</b>\t" is written as
    // "Hi".
    QCoro::Task<Value> writing = source->execute(QStringLiteral("page"), QStringLiteral(" Write "),
                                                 Value::list({Value(QStringLiteral("<b>H\ni</b>\t"))}));
    settle();
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Approach an NFC tag to Write"));
    ASSERT_EQ(devices.nfcTags.polls.size(), 1);
    // A write waits 10000 ms for its tag, half as long as a reading poll.
    EXPECT_EQ(devices.nfcTags.polls.front().timeoutMs, 10000);
    devices.nfcTags.present(tagOf(NfcTagType::MifareUltralight));
    EXPECT_EQ(run(std::move(writing)), Value(true));
    ASSERT_EQ(devices.nfcTags.written.size(), 1);
    EXPECT_EQ(devices.nfcTags.written.front(), QList<NdefRecord>{Ndef::textRecord(QStringLiteral("Hi"))});
    // The general onsuccess runs before the specific onwritesuccess.
    EXPECT_EQ(events, (QStringList{QStringLiteral("n: ok()"), QStringLiteral("n: written()")}));
    // The session with the tag is closed after the write, and no command was sent to it besides.
    EXPECT_EQ(devices.nfcTags.exchange, QStringList{QStringLiteral("finish")});

    // The write restarts the source: a reading source listens for tags again.
    settle();
    ASSERT_EQ(devices.nfcTags.polls.size(), 2);
    EXPECT_EQ(devices.nfcTags.polls.back().timeoutMs, 20000);
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Approach an NFC tag to Read"));
}

TEST_F(NfcTest, AWritingSourceWritesItsBodyOnStartWithoutEventStrings) {
    // The method attribute is trimmed and its case ignored, so " WRITE " makes this a writing
    // source.
    auto* source =
        build<NcfModel>(QStringLiteral("<NFC id=\"n\" method=\" WRITE \"><BODY>Hello</BODY></NFC>"));
    // Presented before a poll exists; the fake holds the tag for the poll that start() makes.
    devices.nfcTags.present(tagOf(NfcTagType::Iso15693));
    EXPECT_TRUE(run(source->start()));
    EXPECT_EQ(devices.nfcTags.written.front(), QList<NdefRecord>{Ndef::textRecord(QStringLiteral("Hello"))});
    EXPECT_EQ(source->statusmessage(), QStringLiteral("Write Successful"));
    EXPECT_TRUE(events.isEmpty());
    settle();
    // Unlike a reading source, this one does not poll again once the write is done.
    EXPECT_EQ(devices.nfcTags.polls.size(), 1);
}

TEST_F(NfcTest, WriteFailuresAnswerWithTheirEventStringsAndMessages) {
    // What goes wrong, how the fake is made to do it, and the event strings and status message
    // that follow.
    struct Case {
        const char* name;
        std::function<void(FakeNfcTagService&)> answer;
        QStringList events;
        QString message;
    };
    // A time-out runs ontimeout and nothing else. The other failures run onfail and then
    // onwritefail, and differ in their message just for code 405.
    const std::vector<Case> cases{
        {"time-out",
         [](FakeNfcTagService& s) { s.failPoll(QStringLiteral("408")); },
         {QStringLiteral("n: late()")},
         QStringLiteral("Poll Timed Out")},
        {"not writeable",
         [](FakeNfcTagService& s) { s.failPoll(QStringLiteral("405")); },
         {QStringLiteral("n: bad()"), QStringLiteral("n: notWritten()")},
         QStringLiteral("NFC Tag Not Writeable")},
        {"other poll failure",
         [](FakeNfcTagService& s) { s.failPoll(QStringLiteral("500")); },
         {QStringLiteral("n: bad()"), QStringLiteral("n: notWritten()")},
         QStringLiteral("Write Failed")},
        {"tag of another type",
         [](FakeNfcTagService& s) { s.present(tagOf(NfcTagType::Iso18092)); },
         {QStringLiteral("n: bad()"), QStringLiteral("n: notWritten()")},
         QStringLiteral("Write Failed")},
        {"write refused",
         [](FakeNfcTagService& s) {
             // The poll succeeds and the tag is of a usable type, so it is the write itself that
             // fails.
             s.writeFailure = QStringLiteral("tag lost");
             s.present(tagOf(NfcTagType::MifareClassic));
         },
         {QStringLiteral("n: bad()"), QStringLiteral("n: notWritten()")},
         QStringLiteral("Write Failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The fake keeps this setting between rounds, so it is cleared before the next case.
        devices.nfcTags.writeFailure.reset();
        auto* source = build<NcfModel>(QStringLiteral("<NFC id=\"n\" method=\"write\" ontimeout=\"late()\" "
                                                      "onfail=\"bad()\" onwritefail=\"notWritten()\">"
                                                      "<BODY>Hello</BODY></NFC>"));
        c.answer(devices.nfcTags);
        // start() answers true even when the write failed; the outcome shows in the event strings
        // and the message.
        EXPECT_TRUE(run(source->start()));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(source->statusmessage(), c.message);
    }
}

TEST_F(NfcTest, AnEmptyValueWritesNothingAndRunsNothing) {
    NcfModel* source = nfcSource(QStringLiteral("method=\"write\" onsuccess=\"ok()\""));
    // Blank text and the word null count as no value. The call answers true without polling, so no
    // user is asked for a tag in vain.
    for (const char* value : {"", "  ", "null"})
        EXPECT_TRUE(run(source->write(QLatin1String(value), false)));
    EXPECT_TRUE(run(source->write(std::nullopt, false)));
    EXPECT_TRUE(devices.nfcTags.polls.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    // Tags go with their attributes, and a carriage return goes like a line feed, which joins a
    // and b.
    EXPECT_EQ(NcfModel::cleaned(QStringLiteral("<p class=\"x\">a\r\n<i>b</i></p>")), QStringLiteral("ab"));
}

TEST(NdefTest, TextRecordsRoundTripAndMalformedOnesReadAsNoText) {
    const NdefRecord record = Ndef::textRecord(QString::fromUtf8("h\xC3\xA9llo"), QStringLiteral("fr"));
    // The first byte holds the length of the language code, 2, with the top bit clear for UTF-8.
    // The literal is split because the f of "fr" would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(record.payload.left(3), QByteArray("\x02"
                                                 "fr",
                                                 3));
    EXPECT_EQ(Ndef::text(record), QString::fromUtf8("h\xC3\xA9llo"));
    EXPECT_EQ(Ndef::describe(record),
              QString::fromUtf8("Text: languageCode=fr encoding=UTF-8 text=h\xC3\xA9llo"));

    // In 0x82 the top bit says UTF-16 and the low bits give a two-letter language. Without a byte
    // order mark the text is big-endian: 00 48 00 69 is "Hi". The size 7 is passed because of the
    // zero bytes.
    NdefRecord utf16{Ndef::kWellKnown,
                     "T",
                     {},
                     QByteArray("\x82"
                                "en\x00H\x00i",
                                7)};
    EXPECT_EQ(Ndef::text(utf16), QStringLiteral("Hi"));
    // The mark FF FE switches to little-endian and is not part of the text. One status byte, two
    // of language, two of mark and four of text make 9.
    NdefRecord littleEndian{Ndef::kWellKnown,
                            "T",
                            {},
                            QByteArray("\x82"
                                       "en\xFF\xFEH\x00i\x00",
                                       9)};
    EXPECT_EQ(Ndef::text(littleEndian), QStringLiteral("Hi"));

    // The first byte announces five bytes of language where two follow. Reading on would pass the
    // end of the payload, so the record has no text.
    NdefRecord tooShort{Ndef::kWellKnown,
                        "T",
                        {},
                        QByteArray("\x05"
                                   "en",
                                   3)};
    EXPECT_FALSE(Ndef::text(tooShort));
    // A well-known record of type U and not T, so it has no text, and its description leaves out
    // "text=", the marker by which the source finds its message.
    NdefRecord uri{Ndef::kWellKnown,
                   "U",
                   {},
                   QByteArray("\x04"
                              "example.com")};
    EXPECT_FALSE(Ndef::text(uri));
    EXPECT_FALSE(Ndef::describe(uri).contains(QLatin1String("text=")));
    // One byte over the limit is enough to have the record refused.
    NdefRecord huge{Ndef::kWellKnown, "T", {}, QByteArray(Ndef::kMaxPayloadBytes + 1, 'a')};
    EXPECT_FALSE(Ndef::text(huge));
}

} // namespace
} // namespace vyn
