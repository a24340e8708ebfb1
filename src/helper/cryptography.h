#pragma once

#include <QString>

#include <optional>

namespace vyn {

/// The keyed hash and the symmetric encryption behind the expression functions and the response
/// cache. Keys and texts are taken as UTF-8 bytes.
class Cryptography final {
public:
    /// Standard Base64 (with padding, 44 characters) of the HMAC-SHA256 of `text` under `key`.
    static QString hash(const QString& key, const QString& text);

    /// AES-CBC with PKCS#7 padding under `key` (16, 24 or 32 bytes) and a fresh random 16-byte
    /// initialisation vector, which leads the cipher bytes; the whole in URL-safe Base64 with padding.
    /// An empty or absent text gives the empty text whatever the key; a key of another length gives none.
    static std::optional<QString> encrypt(const QString& key, const std::optional<QString>& text);

    /// The reverse of `encrypt`, which also reads the documented form a server may send (a 16-byte key
    /// as the initialisation vector, no vector in front). None for an absent text, a key of the wrong
    /// length, text that is not Base64 (standard or URL-safe alphabet), or a failed decryption (wrong
    /// key, bad padding, bytes that are not UTF-8).
    static std::optional<QString> decrypt(const QString& key, const std::optional<QString>& text);
};

} // namespace vyn
