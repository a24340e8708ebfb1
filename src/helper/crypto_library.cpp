/*
 * Loads the cryptography library at run time and fills a table of function pointers from it.
 * CryptoLibrary::get() runs load() on its first call, which resolves each symbol by name into the
 * member of the same name. The table is handed out complete or not at all, so callers test one
 * pointer instead of every member.
 */
#include "helper/crypto_library.h"

#include "helper/log.h"

#include <QLibrary>

#include <optional>

namespace vyn {

namespace {

// The target type is deduced from the member passed in, so the cast follows the declaration in the
// struct. A missing symbol leaves the member null and logs its name.
template <class Function> bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        Log::error(QStringLiteral("The cryptography library lacks ") + QLatin1String(name),
                   QStringLiteral("CryptoLibrary"));
    return function != nullptr;
}

std::optional<CryptoLibrary> load() {
    // Never unloaded: the functions stay valid for the rest of the process.
    QLibrary library(QStringLiteral(VYN_CRYPTO_LIBRARY_FILE));
    if (!library.load()) {
        Log::error(QStringLiteral("The cryptography library could not be loaded: ") + library.errorString(),
                   QStringLiteral("CryptoLibrary"));
        return std::nullopt;
    }
    CryptoLibrary l;
    bool found = true;
    // resolve() stands to the left of && so that it runs even after an earlier failure, and one
    // run logs every missing name. With the operands swapped, the first miss would skip the rest.
    found = resolve(library, "EVP_CIPHER_CTX_new", l.EVP_CIPHER_CTX_new) && found;
    found = resolve(library, "EVP_CIPHER_CTX_free", l.EVP_CIPHER_CTX_free) && found;
    found = resolve(library, "EVP_CIPHER_CTX_ctrl", l.EVP_CIPHER_CTX_ctrl) && found;
    found = resolve(library, "EVP_CIPHER_CTX_set_padding", l.EVP_CIPHER_CTX_set_padding) && found;
    found = resolve(library, "EVP_CipherInit_ex", l.EVP_CipherInit_ex) && found;
    found = resolve(library, "EVP_CipherUpdate", l.EVP_CipherUpdate) && found;
    found = resolve(library, "EVP_CipherFinal_ex", l.EVP_CipherFinal_ex) && found;
    found = resolve(library, "EVP_EncryptInit_ex", l.EVP_EncryptInit_ex) && found;
    found = resolve(library, "EVP_EncryptUpdate", l.EVP_EncryptUpdate) && found;
    found = resolve(library, "EVP_EncryptFinal_ex", l.EVP_EncryptFinal_ex) && found;
    found = resolve(library, "EVP_DecryptInit_ex", l.EVP_DecryptInit_ex) && found;
    found = resolve(library, "EVP_DecryptUpdate", l.EVP_DecryptUpdate) && found;
    found = resolve(library, "EVP_DecryptFinal_ex", l.EVP_DecryptFinal_ex) && found;
    found = resolve(library, "EVP_aes_128_ecb", l.EVP_aes_128_ecb) && found;
    found = resolve(library, "EVP_aes_128_cbc", l.EVP_aes_128_cbc) && found;
    found = resolve(library, "EVP_aes_192_cbc", l.EVP_aes_192_cbc) && found;
    found = resolve(library, "EVP_aes_256_cbc", l.EVP_aes_256_cbc) && found;
    found = resolve(library, "EVP_aes_256_gcm", l.EVP_aes_256_gcm) && found;
    found = resolve(library, "EVP_sha256", l.EVP_sha256) && found;
    found = resolve(library, "HMAC", l.HMAC) && found;
    found = resolve(library, "RAND_bytes", l.RAND_bytes) && found;
    if (!found)
        return std::nullopt;
    return l;
}

} // namespace

const CryptoLibrary* CryptoLibrary::get() {
    // The static is initialised once, even when threads race for the first call. A failure is kept
    // as well: later calls return null without trying to load again.
    static const std::optional<CryptoLibrary> library = load();
    return library ? &*library : nullptr;
}

} // namespace vyn
