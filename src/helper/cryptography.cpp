#include "helper/cryptography.h"

#include "helper/crypto_library.h"
#include "helper/log.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace vyn {

namespace {

constexpr int kBlock = 16;

const EVP_CIPHER* cipherFor(const CryptoLibrary& crypto, qsizetype keyLength) {
    switch (keyLength) {
    case 16:
        return crypto.EVP_aes_128_cbc();
    case 24:
        return crypto.EVP_aes_192_cbc();
    case 32:
        return crypto.EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)>;

const unsigned char* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

/// AES-CBC with PKCS#7 padding over `input`; none when the cipher refuses it (in decryption, bad
/// padding: a wrong key or damaged cipher bytes).
std::optional<QByteArray> applyCbc(const CryptoLibrary& crypto, bool encrypt, const EVP_CIPHER* cipher,
                                   const QByteArray& key, const QByteArray& iv, const QByteArray& input) {
    CipherContext ctx(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    if (!ctx ||
        crypto.EVP_CipherInit_ex(ctx.get(), cipher, nullptr, bytesOf(key), bytesOf(iv), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    QByteArray out(input.size() + kBlock, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int tail = 0;
    if (crypto.EVP_CipherUpdate(ctx.get(), dst, &written, bytesOf(input), int(input.size())) != 1 ||
        crypto.EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1)
        return std::nullopt;
    out.truncate(written + tail);
    return out;
}

/// The first block that CBC decryption with `iv` makes of the cipher block `block`, under a 16-byte key.
QByteArray decryptBlock(const CryptoLibrary& crypto, const QByteArray& key, const QByteArray& block,
                        const QByteArray& iv) {
    QByteArray out(kBlock, '\0');
    CipherContext ctx(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    int written = 0;
    if (!ctx ||
        crypto.EVP_DecryptInit_ex(ctx.get(), crypto.EVP_aes_128_ecb(), nullptr, bytesOf(key), nullptr) != 1 ||
        crypto.EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        crypto.EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                                 bytesOf(block), kBlock) != 1)
        return out;
    for (int i = 0; i < kBlock; ++i)
        out[i] = char(out[i] ^ iv[i]);
    return out;
}

/// Whether `bytes` hold a byte that never occurs in UTF-8 text.
bool cannotBeText(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0xC0 || b == 0xC1 || b >= 0xF5;
    });
}

/// `bytes` as text when they are UTF-8.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return result;
}

} // namespace

QString Cryptography::hash(const QString& key, const QString& text) {
    const QByteArray k = key.toUtf8();
    const QByteArray data = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (const CryptoLibrary* crypto = CryptoLibrary::get())
        crypto->HMAC(crypto->EVP_sha256(), k.constData(), int(k.size()),
                     reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest,
                     &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toBase64());
}

std::optional<QString> Cryptography::encrypt(const QString& key, const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return QString();
    const CryptoLibrary* crypto = CryptoLibrary::get();
    if (!crypto)
        return std::nullopt;
    const QByteArray k = key.toUtf8();
    const EVP_CIPHER* cipher = cipherFor(*crypto, k.size());
    if (!cipher)
        return std::nullopt;
    QByteArray iv(kBlock, Qt::Uninitialized);
    // With a 16-byte key, cipher bytes can also be read as the documented form (the key as the IV,
    // nothing in front). The IV is drawn until that reading of ours gives no text, so `decrypt` can
    // never take our cipher text for the other form.
    do {
        if (crypto->RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kBlock) != 1)
            return std::nullopt;
    } while (k.size() == kBlock && !cannotBeText(decryptBlock(*crypto, k, iv, k)));
    const std::optional<QByteArray> sealed = applyCbc(*crypto, true, cipher, k, iv, text->toUtf8());
    if (!sealed)
        return std::nullopt;
    return QString::fromLatin1((iv + *sealed).toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<QString> Cryptography::decrypt(const QString& key, const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const CryptoLibrary* crypto = CryptoLibrary::get();
    if (!crypto)
        return std::nullopt;
    const QByteArray k = key.toUtf8();
    const EVP_CIPHER* cipher = cipherFor(*crypto, k.size());
    if (!cipher)
        return std::nullopt;
    // Both alphabets are accepted.
    QByteArray encoded = text->toLatin1();
    encoded.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray bytes = *decoded;
    if (!bytes.isEmpty() && bytes.size() % kBlock == 0) {
        // The documented form: the key is the IV and the cipher bytes stand alone.
        if (k.size() == kBlock)
            if (const auto plain = applyCbc(*crypto, false, cipher, k, k, bytes))
                if (auto result = utf8Text(*plain))
                    return result;
        // Ours: a random IV leads the cipher bytes.
        if (bytes.size() >= 2 * kBlock)
            if (const auto plain = applyCbc(*crypto, false, cipher, k, bytes.left(kBlock), bytes.mid(kBlock)))
                if (auto result = utf8Text(*plain))
                    return result;
    }
    // A wrong key or damaged text is an answer of none, not a fault of the program.
    Log::debug(QStringLiteral("Decryption failed: wrong key or damaged cipher text"),
               QStringLiteral("Cryptography"));
    return std::nullopt;
}

} // namespace vyn
