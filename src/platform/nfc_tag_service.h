#pragma once

#include "platform/device_services.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vyn {

/// The kinds of tag the tag service tells apart.
enum class NfcTagType {
    Iso7816,
    Iso15693,
    Iso18092,
    MifareClassic,
    MifareDesfire,
    MifarePlus,
    MifareUltralight,
    WebUsb,
    Unknown,
};

/// A tag that answered a poll.
struct NfcTag {
    NfcTagType type = NfcTagType::Unknown;
    /// The tag's identifier as the service reports it.
    QString id;
    /// The radio standard, such as "ISO 14443-4 (Type A)" or "ISO 14443-4 (Type B)".
    QString standard;
    bool ndefAvailable = false;
    bool ndefWritable = false;
};

/// One NDEF record: its type name format (3 bits), type, id and payload.
struct NdefRecord {
    quint8 typeNameFormat = 0;
    QByteArray type;
    QByteArray id;
    QByteArray payload;
    bool operator==(const NdefRecord&) const = default;
};

/// How a poll waits for a tag, and the prompts iOS shows meanwhile.
struct NfcPollOptions {
    int timeoutMs = 20000;
    QString iosAlertMessage;
    QString iosMultipleTagMessage;
};

/// A failure the tag service reports with its code ("408" a poll that timed out, "409" a session that
/// was cancelled or ended, "405" a tag that cannot be written, ...).
class NfcServiceError : public std::runtime_error {
public:
    NfcServiceError(QString code, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_code(std::move(code)) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

/// The NFC reader of the device: one exchange at a time with the tag the last poll found.
class INfcTagService {
public:
    virtual ~INfcTagService() = default;
    /// Waits for a tag; throws `NfcServiceError` (code "408" after the time-out).
    virtual QCoro::Task<NfcTag> poll(NfcPollOptions options) = 0;
    /// The NDEF records of the tag found.
    virtual QCoro::Task<QList<NdefRecord>> readNdefRecords() = 0;
    /// Sends a command as hexadecimal text and answers the response as hexadecimal text.
    virtual QCoro::Task<QString> transceive(QString command, int timeoutMs) = 0;
    /// Writes the records as the tag's NDEF message.
    virtual QCoro::Task<> writeNdefRecords(QList<NdefRecord> records) = 0;
    /// Ends the exchange with the tag (iOS shows the alert text, when given).
    virtual QCoro::Task<> finish(std::optional<QString> iosAlertMessage) = 0;
    /// The text iOS shows while the exchange runs.
    virtual QCoro::Task<> setIosAlertMessage(QString message) = 0;

    static constexpr int kTransceiveTimeoutMs = 5000;
};

} // namespace vyn
