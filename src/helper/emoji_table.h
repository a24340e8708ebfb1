#pragma once

#include <QString>

namespace vyn {

/// The constant table of emoji short names ("coffee", "flag-fr", "one") to emoji texts.
class EmojiTable {
public:
    /// The emoji for a lower-case short name, or an empty text.
    static QString lookup(const QString& shortName);
    static qsizetype size();
};

} // namespace vyn
