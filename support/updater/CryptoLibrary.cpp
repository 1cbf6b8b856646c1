/*
 * Opens libcrypto at run time and fills one table of function pointers, which callers use instead
 * of linking to the library. open() does the work once, and load() keeps its answer, so success
 * and failure both last for the life of the process.
 */
#include "CryptoLibrary.h"

#include <foundation/RuntimeExceptionPlus.h>

#include <platform/RunTimeLibrary.h>

#ifndef ORVANTA_CRYPTO_SONAME
#error "ORVANTA_CRYPTO_SONAME names the libcrypto to open"
#endif

namespace UpdateVerifier::crypto {

namespace {

const Functions *open()
{
    // OpenSSL keeps its global state until the process ends.
    platform::RunTimeLibrary library(ORVANTA_CRYPTO_SONAME);
    if (!library.isOpen()) {
        RuntimeExceptionPlus::DebugLog(library.error());
        return nullptr;
    }
    static Functions f;
    // The chain stops at the first name that cannot be resolved. A partly filled table is never
    // handed out, because that path returns null.
    const bool ok = library.resolve("EVP_MD_CTX_new", f.MD_CTX_new) && library.resolve("EVP_MD_CTX_free", f.MD_CTX_free)
        && library.resolve("EVP_sha256", f.sha256) && library.resolve("EVP_DigestInit_ex", f.DigestInit_ex)
        && library.resolve("EVP_DigestUpdate", f.DigestUpdate) && library.resolve("EVP_DigestFinal_ex", f.DigestFinal_ex)
        && library.resolve("BIO_new_mem_buf", f.BIO_new_mem_buf) && library.resolve("BIO_free", f.BIO_free)
        && library.resolve("PEM_read_bio_PUBKEY", f.PEM_read_bio_PUBKEY) && library.resolve("EVP_PKEY_free", f.PKEY_free)
        && library.resolve("EVP_PKEY_get_id", f.PKEY_get_id)
        && library.resolve("EVP_DigestVerifyInit", f.DigestVerifyInit) && library.resolve("EVP_DigestVerify", f.DigestVerify);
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
    // Initialisation of a local static runs once even when threads race to it. A null result is
    // kept too, so later calls do not retry.
    static const Functions *const functions = open();
    return functions;
}

} // namespace UpdateVerifier::crypto
