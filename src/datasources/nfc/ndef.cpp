/*
 * Builds and reads NDEF text records, whose payload is a status byte, a language code and the
 * text. Writing always uses UTF-8, while reading also accepts UTF-16. Describing a record tries it
 * as text first and otherwise reports only its format, type and size.
 */
#include "datasources/nfc/ndef.h"

#include <QStringDecoder>

namespace vyn {

namespace {

// The status byte of a text record: bit 7 set for UTF-16, the low six bits the language code's length.
constexpr quint8 kUtf16 = 0x80;
constexpr quint8 kLanguageLengthMask = 0x3F;

} // namespace

NdefRecord Ndef::textRecord(const QString& text, const QString& language) {
    // Cutting the code to 63 bytes keeps its length within the low six bits, so the UTF-16 bit
    // stays clear. "Hi" in "en" gives the bytes 02 65 6E 48 69.
    const QByteArray code = language.toLatin1().left(kLanguageLengthMask);
    NdefRecord record;
    record.typeNameFormat = kWellKnown;
    record.type = QByteArrayLiteral("T");
    record.payload.append(char(code.size()));
    record.payload.append(code);
    record.payload.append(text.toUtf8());
    return record;
}

std::optional<QString> Ndef::text(const NdefRecord& record) {
    if (record.typeNameFormat != kWellKnown || record.type != "T" || record.payload.isEmpty() ||
        record.payload.size() > kMaxPayloadBytes)
        return std::nullopt;
    const quint8 status = quint8(record.payload[0]);
    // A status of 0x02 puts the text at index 3. A start equal to the payload's size is allowed
    // and gives empty text.
    const qsizetype start = 1 + (status & kLanguageLengthMask);
    if (start > record.payload.size())
        return std::nullopt;
    QByteArray bytes = record.payload.mid(start);
    // UTF-16 text is big-endian unless a byte order mark says otherwise.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (status & kUtf16) {
        encoding = QStringConverter::Utf16BE;
        if (bytes.startsWith("\xFF\xFE")) {
            encoding = QStringConverter::Utf16LE;
            bytes.remove(0, 2);
        } else if (bytes.startsWith("\xFE\xFF")) {
            bytes.remove(0, 2);
        }
    }
    // Stateless decoding reports a sequence cut off at the end as an error instead of keeping it
    // for a next call.
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

QString Ndef::describe(const NdefRecord& record) {
    if (const std::optional<QString> text = Ndef::text(record)) {
        // The status byte can be read unchecked, because text gives no value for an empty payload.
        const quint8 status = quint8(record.payload[0]);
        const QString language = QString::fromLatin1(record.payload.mid(1, status & kLanguageLengthMask));
        return QStringLiteral("Text: languageCode=") + language + QStringLiteral(" encoding=") +
               ((status & kUtf16) ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8")) +
               QStringLiteral(" text=") + *text;
    }
    return QStringLiteral("Record: typeNameFormat=") + QString::number(record.typeNameFormat) +
           QStringLiteral(" type=") + QString::fromLatin1(record.type.toHex()) + QStringLiteral(" payload=") +
           QString::number(record.payload.size()) + QStringLiteral(" bytes");
}

} // namespace vyn
