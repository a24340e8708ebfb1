/*
 * Polls for NFC tags while listeners are registered and hands them the text of each tag it can
 * read; a separate writer puts one text record on a tag. The first registration starts a coroutine
 * loop, which polls, lets `readTag` choose NDEF or raw commands by the tag's type or standard,
 * ends the tag session and then calls the listeners. `m_looping` keeps a second loop from
 * starting, and `m_polling` marks a turn of the loop in progress. Failures inside `readTag` are
 * logged there and come back as no result, so the loop's own handlers see failures of polling,
 * finishing and listeners.
 */
#include "datasources/nfc/nfc_reader.h"

#include "datasources/nfc/ndef.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "platform/platform_services.h"

#include <QStringList>

#include <exception>

namespace vyn::nfc {

namespace {

const QString kReadCaller = QStringLiteral("nfc: Reader.readNFCTag()");
const QString kWriteCaller = QStringLiteral("nfc: Writer.write() - write fail");

QString typeName(NfcTagType type) {
    switch (type) {
    case NfcTagType::Iso7816:
        return QStringLiteral("ISO 7816");
    case NfcTagType::Iso15693:
        return QStringLiteral("ISO 15693");
    case NfcTagType::Iso18092:
        return QStringLiteral("ISO 18092");
    case NfcTagType::MifareClassic:
        return QStringLiteral("MIFARE Classic");
    case NfcTagType::MifareDesfire:
        return QStringLiteral("MIFARE DESFire");
    case NfcTagType::MifarePlus:
        return QStringLiteral("MIFARE Plus");
    case NfcTagType::MifareUltralight:
        return QStringLiteral("MIFARE Ultralight");
    case NfcTagType::WebUsb:
        return QStringLiteral("WebUSB");
    case NfcTagType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Sends one command and waits for its response. A response of exactly 65536 characters still
// passes and one more throws; `readTag` catches that, so an overlong response counts as an
// unreadable tag.
QCoro::Task<QString> command(INfcTagService& service, QString hex) {
    QString response = co_await service.transceive(hex, INfcTagService::kTransceiveTimeoutMs);
    if (response.size() > Reader::kMaxResponseLength)
        throw std::runtime_error("The tag's response is longer than " +
                                 std::to_string(Reader::kMaxResponseLength) + " characters");
    co_return response;
}

// Reads the records and gives one line for each, in tag order. An empty tag and one with more than
// 256 records both throw, which `readTag` turns into no result.
QCoro::Task<QString> ndefText(INfcTagService& service) {
    const QList<NdefRecord> records = co_await service.readNdefRecords();
    if (records.isEmpty())
        throw std::runtime_error("The tag holds no NDEF records");
    if (records.size() > Ndef::kMaxRecords)
        throw std::runtime_error("The tag holds more than " + std::to_string(Ndef::kMaxRecords) + " records");
    QStringList lines;
    for (const NdefRecord& record : records)
        lines.append(Ndef::describe(record));
    co_return lines.join(QLatin1Char('\n'));
}

// The conditional expressions stay out of the coroutine bodies: GCC 12 mishandles those of class type
// inside them.
std::optional<QString> finishedAlert() {
    if (Reader::isIos())
        return QStringLiteral("Finished!");
    return std::nullopt;
}

/// What a read's result says: everything after its first "text=", else all of it.
QString messageOf(const QString& result) {
    // The search stops at the first match: in "a text=Hi" it is at 2, so the message starts at 2 +
    // 5 = 7 and is "Hi". With several text records, the lines after the first one stay in the
    // message with their descriptions.
    const qsizetype at = result.indexOf(QLatin1String("text="));
    return at < 0 ? result : result.mid(at + 5);
}

} // namespace

bool Reader::isIos() {
    return PlatformServices::deviceInfo().platformName() == QLatin1String("ios");
}

NfcPollOptions Reader::pollOptions(int timeoutMs) {
    return NfcPollOptions{
        timeoutMs, QStringLiteral("Hold your iPhone near the card"),
        QStringLiteral("More than one tags are detected, please leave only one tag and try again.")};
}

// `loop` runs up to its first wait before it returns here, so `m_looping` is already set when
// another listener registers, and that listener joins the running loop.
void Reader::registerListener(INfcListener* listener) {
    addListener(listener);
    if (!m_looping)
        loop();
}

void Reader::removeListener(INfcListener* listener) {
    dropListener(listener);
}

QCoro::Task<> Reader::loop() {
    // Keeps the reader alive across the waits, since nobody holds the task that `registerListener`
    // starts.
    const auto self = shared_from_this();
    m_looping = true;
    bool ended = false;
    // Checked only between polls: removing the last listener does not interrupt a poll that is
    // waiting, and a tag found by it is still read.
    while (hasListeners() && !m_polling && !ended) {
        Log::debug(QStringLiteral("NFC READ: Polling..."));
        m_polling = true;
        // The handlers only note the failure, because C++ allows no `co_await` inside a handler
        // and the retry pause below needs one.
        std::optional<QString> failure;
        QString code;
        try {
            INfcTagService& service = DeviceServices::nfcTags();
            const NfcTag tag = co_await service.poll(pollOptions(kPollTimeoutMs));
            const std::optional<QString> result = co_await readTag(tag);
            if (!result) {
                Log::debug(QStringLiteral("NFC: result is null"));
            } else {
                // The session ends before the listeners run. If `finish` throws, they do not hear
                // of this tag.
                co_await service.finish(finishedAlert());
                Log::debug(QStringLiteral("NFC tag ") + tag.id + QStringLiteral(" (") + typeName(tag.type) +
                           QStringLiteral(", ") + tag.standard + QStringLiteral(")"));
                const NfcPayload payload{tag.id, messageOf(*result)};
                forEachListener([&payload](INfcListener* listener) { listener->onMessage(payload); });
            }
        } catch (const NfcServiceError& e) {
            // Only a service error carries a code; for other exceptions `code` stays empty and the
            // text alone decides below.
            code = e.code();
            failure = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // 409 ends the loop even with listeners left, whether it comes as the code or as the whole
        // text. They stay registered, and the next `registerListener` starts a new loop.
        if (failure && (code == QLatin1String("409") || *failure == QLatin1String("409"))) {
            Log::debug(QStringLiteral("Polling Loop Ended via result or cancel"));
            ended = true;
        } else if (failure) {
            Log::debug(QStringLiteral("NFC ERROR: ") + *failure);
            // A poll that timed out has waited already; any other failure may come at once, again and
            // again.
            if (code != QLatin1String("408"))
                co_await ClockDelay{kRetryDelayMs};
        }
        // Cleared after the retry pause, so `polling()` is true during the pause too. Left set, it
        // would end the loop at its next check.
        m_polling = false;
    }
    m_looping = false;
}

// Takes the tag by value, so the coroutine owns its copy across the waits. The order of the checks
// matters: a Type B tag is recognised by its standard before the later type checks, while ISO
// 15693 goes first whatever the standard says.
QCoro::Task<std::optional<QString>> Reader::readTag(NfcTag tag) {
    INfcTagService& service = DeviceServices::nfcTags();
    try {
        if (isIos())
            co_await service.setIosAlertMessage(QStringLiteral("Working on it..."));
        if (tag.type == NfcTagType::Iso15693)
            co_return co_await ndefText(service);
        if (tag.standard == QLatin1String("ISO 14443-4 (Type B)")) {
            // READ BINARY of short file 21, then SELECT by application identifier.
            const QString first = co_await command(service, QStringLiteral("00B0950000"));
            // Sent only after the first response has arrived; if either command throws, neither
            // response is returned.
            const QString second = co_await command(service, QStringLiteral("00A4040009A00000000386980701"));
            co_return first + QLatin1Char(' ') + second;
        }
        if (tag.type == NfcTagType::Iso18092)
            co_return co_await command(service, QStringLiteral("060080080100"));
        if (tag.type == NfcTagType::MifareUltralight || tag.type == NfcTagType::MifareClassic)
            co_return co_await ndefText(service);
        if (tag.type == NfcTagType::WebUsb)
            co_return co_await command(service, QStringLiteral("00A4040006D27600012401"));
        // ISO 7816, MIFARE DESFire, MIFARE Plus and unknown tags end here unless their standard is
        // Type B.
        Log::warning(QStringLiteral("Unhandled NFC tag type"), kReadCaller);
        Log::debug(QStringLiteral("Unhandled NFC tag type"), kReadCaller);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kReadCaller);
    }
    co_return std::nullopt;
}

// Waits for a tag, checks that its type takes NDEF records, then writes. The `Writer` must outlive
// the returned task, because `m_text` is read again after the poll.
QCoro::Task<bool> Writer::write() {
    INfcTagService& service = DeviceServices::nfcTags();
    Log::debug(QStringLiteral("Attempting Write to NDEF NFC Tag"));
    const QList<NdefRecord> message{Ndef::textRecord(m_text)};
    NfcTag tag;
    std::optional<QString> pollCode;
    try {
        tag = co_await service.poll(Reader::pollOptions(kPollTimeoutMs));
    } catch (const NfcServiceError& e) {
        pollCode = e.code();
    }
    if (pollCode) {
        if (*pollCode == QLatin1String("408"))
            throw CustomException(408, QStringLiteral("Poll Timed Out"));
        if (*pollCode == QLatin1String("405"))
            throw CustomException(405, QStringLiteral("NFC Tag Not Writeable"));
        // Any other service code, 409 for example, is a plain false; an exception that is not a
        // service error passes on to the caller.
        co_return false;
    }
    // These are the types that `readTag` reads as NDEF; any other tag is left untouched.
    if (tag.type != NfcTagType::MifareUltralight && tag.type != NfcTagType::MifareClassic &&
        tag.type != NfcTagType::Iso15693)
        co_return false;
    std::optional<QString> failure;
    try {
        Log::debug(QStringLiteral("Writing ") + m_text + QStringLiteral(" to NFC Tag..."));
        co_await service.writeNdefRecords(message);
        // Inside the same `try` as the write, so a session that fails to finish also answers
        // false.
        co_await service.finish(std::nullopt);
        Log::debug(QStringLiteral("NFC Write Successful"));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        Log::error(QStringLiteral("NFC Write Unsuccessful"));
        Log::exception(*failure, kWriteCaller);
        co_return false;
    }
    co_return true;
}

} // namespace vyn::nfc
