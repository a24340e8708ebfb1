#pragma once

#include <QString>

#include <unicode/unistr.h>

namespace vyn {

/// Text handed to ICU and back; both sides hold UTF-16, so nothing is converted.
inline icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

inline QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace vyn
