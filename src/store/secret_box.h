#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vyn {

/// Seals small secrets kept in the store (sign-in tokens, post headers) with AES-256-GCM under a key
/// that lives in a file only its owner may read.
class SecretBox final {
public:
    /// Reads the key from `keyFile`, creating the file (mode 0600) with a new random key when missing.
    /// Null on failure, with the reason in `error`.
    static std::unique_ptr<SecretBox> open(const QString& keyFile, QString* error = nullptr);

    /// "vyn1:" followed by the Base64 of nonce, ciphertext and tag; none on failure.
    std::optional<QString> seal(const QByteArray& plain) const;
    /// The plain bytes, or none when the text was not sealed with this key or was altered.
    std::optional<QByteArray> unseal(const QString& sealed) const;
    static bool isSealed(const QString& text);

private:
    explicit SecretBox(QByteArray key)
        : m_key(std::move(key)) {}
    QByteArray m_key;
};

} // namespace vyn
