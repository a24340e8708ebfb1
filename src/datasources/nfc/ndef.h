#pragma once

#include "platform/nfc_tag_service.h"

#include <QString>

#include <optional>

namespace vyn {

/// NDEF records as the NFC source reads and writes them: well-known text records, and a one-line
/// description of any record.
class Ndef {
public:
    /// Type name format 1: a type of the NFC Forum's well-known types.
    static constexpr quint8 kWellKnown = 0x01;
    /// The most payload bytes a record may have to be read.
    static constexpr qsizetype kMaxPayloadBytes = 64 * 1024;
    /// The most records a tag may hold to be read.
    static constexpr qsizetype kMaxRecords = 256;

    /// A text record (type "T") holding `text` in UTF-8 under the language code `language`.
    static NdefRecord textRecord(const QString& text, const QString& language = QStringLiteral("en"));
    /// The text of a well-known text record; none for any other record or a malformed one.
    static std::optional<QString> text(const NdefRecord& record);
    /// One line describing the record; a text record's ends with "text=" and its text.
    static QString describe(const NdefRecord& record);
};

} // namespace vyn
