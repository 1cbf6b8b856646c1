#include "CryptoLibrary.h"

#include <foundation/RuntimeExceptionPlus.h>

#include <dlfcn.h>

#ifndef ORVANTA_CRYPTO_SONAME
#error "ORVANTA_CRYPTO_SONAME names the libcrypto to open"
#endif

namespace UpdateVerifier::crypto {

namespace {

template<typename T> bool resolve(void *handle, const char *name, T &into)
{
    into = reinterpret_cast<T>(dlsym(handle, name));
    return into != nullptr;
}

const Functions *open()
{
    // Never closed: OpenSSL keeps its global state until the process ends.
    void *handle = dlopen(ORVANTA_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        RuntimeExceptionPlus::DebugLog(QStringLiteral("%1 could not be loaded: %2")
                                           .arg(QStringLiteral(ORVANTA_CRYPTO_SONAME), QString::fromLocal8Bit(why ? why : "")));
        return nullptr;
    }
    static Functions f;
    const bool ok = resolve(handle, "EVP_MD_CTX_new", f.MD_CTX_new) && resolve(handle, "EVP_MD_CTX_free", f.MD_CTX_free)
        && resolve(handle, "EVP_sha256", f.sha256) && resolve(handle, "EVP_DigestInit_ex", f.DigestInit_ex)
        && resolve(handle, "EVP_DigestUpdate", f.DigestUpdate) && resolve(handle, "EVP_DigestFinal_ex", f.DigestFinal_ex)
        && resolve(handle, "BIO_new_mem_buf", f.BIO_new_mem_buf) && resolve(handle, "BIO_free", f.BIO_free)
        && resolve(handle, "PEM_read_bio_PUBKEY", f.PEM_read_bio_PUBKEY) && resolve(handle, "EVP_PKEY_free", f.PKEY_free)
        && resolve(handle, "EVP_PKEY_get_id", f.PKEY_get_id)
        && resolve(handle, "EVP_DigestVerifyInit", f.DigestVerifyInit) && resolve(handle, "EVP_DigestVerify", f.DigestVerify);
    if (!ok) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("%1 lacks a function the update check needs")
                                           .arg(QStringLiteral(ORVANTA_CRYPTO_SONAME)));
        return nullptr;
    }
    return &f;
}

} // namespace

const Functions *load()
{
    static const Functions *const functions = open();
    return functions;
}

} // namespace UpdateVerifier::crypto
