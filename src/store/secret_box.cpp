/*
 * Encrypts small pieces of data for the store and opens them again, using AES-256-GCM from a
 * crypto library loaded at run time. open obtains the key, from its file or freshly made, and
 * hands out a SecretBox only if that succeeded, so seal and unseal can rely on both key and
 * library. A sealed text is the prefix and the Base64 of nonce, ciphertext and tag, in that order;
 * seal lays this out and unseal cuts it up by the same sizes.
 */
#include "store/secret_box.h"

#include "helper/crypto_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyn {

namespace {

// 32 bytes is the AES-256 key length. These sizes and the prefix define the stored format, so
// changing one makes texts already sealed unreadable.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr QLatin1StringView kPrefix("vyn1:");

// Frees the context on each way out of seal and unseal. Copying is barred because two owners would
// free the same context twice.
struct CipherContext {
    explicit CipherContext(const CryptoLibrary& library)
        : crypto(library)
        , ctx(library.EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { crypto.EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    const CryptoLibrary& crypto;
    EVP_CIPHER_CTX* ctx;
};

} // namespace

std::unique_ptr<SecretBox> SecretBox::open(const QString& keyFile, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<SecretBox>();
    };
    const CryptoLibrary* crypto = CryptoLibrary::get();
    if (!crypto)
        return fail(QStringLiteral("The cryptography library could not be loaded"));
    QFile file(keyFile);
    if (!file.exists()) {
        QByteArray key(kKeySize, '\0');
        if (crypto->RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
            return fail(QStringLiteral("No random bytes for a new key"));
        QDir().mkpath(QFileInfo(keyFile).absolutePath());
        // The key is written whole under a temporary name (owner-only rights from the start, never
        // readable by others even briefly), then linked into place: a crash part-way leaves no damaged
        // key file that would lock every later start out of the sealed records.
        QByteArray temporary = QFile::encodeName(keyFile) + ".XXXXXX";
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return fail(QStringLiteral("Cannot create the key file ") + keyFile);
        const bool written = ::write(fd, key.constData(), size_t(key.size())) == kKeySize && ::fsync(fd) == 0;
        ::close(fd);
        // link fails when the name is taken, where a rename would replace the file, so a key made
        // meanwhile by another start survives.
        const bool placed =
            written && ::link(temporary.constData(), QFile::encodeName(keyFile).constData()) == 0;
        ::unlink(temporary.constData());
        if (!placed) {
            // Another start may have made the key meanwhile: that one is the key.
            if (written && QFile::exists(keyFile))
                return open(keyFile, error);
            return fail(QStringLiteral("Cannot write the key file ") + keyFile);
        }
        return std::unique_ptr<SecretBox>(new SecretBox(key));
    }
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read the key file ") + keyFile);
    const QByteArray key = file.readAll();
    if (key.size() != kKeySize)
        return fail(QStringLiteral("The key file is damaged: ") + keyFile);
    return std::unique_ptr<SecretBox>(new SecretBox(key));
}

bool SecretBox::isSealed(const QString& text) {
    return text.startsWith(kPrefix);
}

std::optional<QString> SecretBox::seal(const QByteArray& plain) const {
    // 10 plain bytes need 12 + 10 + 16 = 38 bytes, which become 52 Base64 characters, or 57 with
    // the prefix.
    QByteArray out(kNonceSize + plain.size() + kTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A box is only opened with the library loaded.
    const CryptoLibrary& crypto = *CryptoLibrary::get();
    // GCM must not see the same nonce twice under one key, so each call draws a new one; the same
    // text sealed twice therefore looks different.
    if (crypto.RAND_bytes(nonce, kNonceSize) != 1)
        return std::nullopt;
    CipherContext c(crypto);
    int len = 0;
    auto* body = nonce + kNonceSize;
    // The order counts: choose the cipher, set the nonce length, then give key and nonce. The tag
    // exists only after the final step and lands right behind the ciphertext, which in GCM is as
    // long as the plain text.
    if (!c.ctx ||
        crypto.EVP_EncryptInit_ex(c.ctx, crypto.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        crypto.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        crypto.EVP_EncryptInit_ex(c.ctx, nullptr, nullptr,
                                  reinterpret_cast<const unsigned char*>(m_key.constData()), nonce) != 1 ||
        crypto.EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                                 int(plain.size())) != 1 ||
        crypto.EVP_EncryptFinal_ex(c.ctx, body + len, &len) != 1 ||
        crypto.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
        return std::nullopt;
    return QString(kPrefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QByteArray> SecretBox::unseal(const QString& sealed) const {
    if (!isSealed(sealed))
        return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    // Exactly 28 bytes pass: that is a sealed empty text.
    if (raw.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const qsizetype bodySize = raw.size() - kNonceSize - kTagSize;
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const auto* body = nonce + kNonceSize;
    QByteArray plain(bodySize, '\0');
    QByteArray tag = raw.right(kTagSize);
    const CryptoLibrary& crypto = *CryptoLibrary::get();
    CipherContext c(crypto);
    int len = 0;
    // The expected tag has to be set before the final step, which compares it. Until that succeeds
    // the decrypted bytes are unproven, so a wrong key or altered text gives none.
    if (!c.ctx ||
        crypto.EVP_DecryptInit_ex(c.ctx, crypto.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        crypto.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        crypto.EVP_DecryptInit_ex(c.ctx, nullptr, nullptr,
                                  reinterpret_cast<const unsigned char*>(m_key.constData()), nonce) != 1 ||
        crypto.EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, body,
                                 int(bodySize)) != 1 ||
        crypto.EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        crypto.EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1)
        return std::nullopt;
    return plain;
}

} // namespace vyn
