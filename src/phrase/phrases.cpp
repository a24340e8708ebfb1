/*
 * Keeps the one shared phrase object and its language switch: "fr" is stored as "FR", while an
 * unsupported "DE" leaves the language as it was.
 */
#include "phrase/phrases.h"

namespace vyn {

Phrases& Phrases::instance() {
    static Phrases phrases;
    return phrases;
}

const QStringList& Phrases::supportedLanguages() {
    static const QStringList languages{QStringLiteral("EN"), QStringLiteral("FR")};
    return languages;
}

void Phrases::setLanguage(const QString& language) {
    const QString upper = language.toUpper();
    if (!language.isNull() && supportedLanguages().contains(upper))
        m_language = upper;
}

} // namespace vyn
