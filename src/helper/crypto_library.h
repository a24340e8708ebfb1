#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace vyn {

/// The functions of the system's cryptography library that the program calls. The library is mapped and
/// relocated on the first call for it rather than at every start of the program: most starts encrypt
/// nothing, and it is one of the largest libraries the program would otherwise load before its first
/// frame. Each member has the name and type of the library's function.
struct CryptoLibrary {
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
    decltype(&::EVP_CIPHER_CTX_set_padding) EVP_CIPHER_CTX_set_padding = nullptr;
    decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex = nullptr;
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate = nullptr;
    decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex = nullptr;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex = nullptr;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex = nullptr;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex = nullptr;
    decltype(&::EVP_aes_128_ecb) EVP_aes_128_ecb = nullptr;
    decltype(&::EVP_aes_128_cbc) EVP_aes_128_cbc = nullptr;
    decltype(&::EVP_aes_192_cbc) EVP_aes_192_cbc = nullptr;
    decltype(&::EVP_aes_256_cbc) EVP_aes_256_cbc = nullptr;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::HMAC) HMAC = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;

    /// The library, loaded on the first call; none when it cannot be loaded or lacks one of the functions
    /// (logged once). Callers then fail as they do when the library refuses an operation.
    static const CryptoLibrary* get();
};

} // namespace vyn
