#include "helper/cryptography.h"

#include "helper/log.h"

#include <QByteArray>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace vyn {

namespace {

constexpr int kBlock = 16;

const EVP_CIPHER* cipherFor(qsizetype keyLength) {
    switch (keyLength) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

QString Cryptography::hash(const QString& key, const QString& text) {
    const QByteArray k = key.toUtf8();
    const QByteArray data = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), k.constData(), int(k.size()), reinterpret_cast<const unsigned char*>(data.constData()),
         size_t(data.size()), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toBase64());
}

std::optional<QString> Cryptography::encrypt(const QString& key, const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return QString();
    const QByteArray k = key.toUtf8();
    const EVP_CIPHER* cipher = cipherFor(k.size());
    if (!cipher)
        return std::nullopt;
    unsigned char iv[kBlock];
    if (RAND_bytes(iv, kBlock) != 1)
        return std::nullopt;
    const QByteArray plain = text->toUtf8();
    QByteArray out(kBlock + plain.size() + kBlock, Qt::Uninitialized);
    memcpy(out.data(), iv, kBlock);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kBlock;
    int written = 0;
    int tail = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(k.constData()),
                           iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + written, &tail) != 1)
        return std::nullopt;
    out.truncate(kBlock + written + tail);
    return QString::fromLatin1(out.toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<QString> Cryptography::decrypt(const QString& key, const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QByteArray k = key.toUtf8();
    const EVP_CIPHER* cipher = cipherFor(k.size());
    if (!cipher)
        return std::nullopt;
    // Both alphabets are accepted.
    QByteArray encoded = text->toLatin1();
    encoded.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray bytes = *decoded;
    auto failed = [](const char* reason) -> std::optional<QString> {
        Log::exception(QStringLiteral("Decryption failed: ") + QLatin1String(reason),
                       QStringLiteral("Cryptography"));
        return std::nullopt;
    };
    if (bytes.size() < 2 * kBlock || bytes.size() % kBlock != 0)
        return failed("the cipher text has the wrong length");
    const auto* iv = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* src = iv + kBlock;
    const int srcLength = int(bytes.size() - kBlock);
    QByteArray plain(srcLength + kBlock, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0;
    int tail = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(k.constData()),
                           iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), dst, &written, src, srcLength) != 1)
        return failed("the cipher could not be applied");
    if (EVP_DecryptFinal_ex(ctx.get(), dst + written, &tail) != 1)
        return failed("wrong key or damaged cipher text");
    plain.truncate(written + tail);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8(plain);
    if (utf8.hasError())
        return failed("wrong key or damaged cipher text");
    return result;
}

} // namespace vyn
