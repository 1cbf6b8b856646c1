#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

// libcrypto, opened the first time an update is verified rather than linked: the start window needs no
// cryptography, and mapping and relocating libcrypto was a tenth of a start.
namespace UpdateVerifier::crypto {

struct Functions
{
    decltype(&::EVP_MD_CTX_new) MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) MD_CTX_free;
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_DigestInit_ex) DigestInit_ex;
    decltype(&::EVP_DigestUpdate) DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) DigestFinal_ex;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_free) BIO_free;
    decltype(&::PEM_read_bio_PUBKEY) PEM_read_bio_PUBKEY;
    decltype(&::EVP_PKEY_free) PKEY_free;
    decltype(&::EVP_PKEY_get_id) PKEY_get_id;
    decltype(&::EVP_DigestVerifyInit) DigestVerifyInit;
    decltype(&::EVP_DigestVerify) DigestVerify;
};

// Opens libcrypto on the first call, from any thread. Nil when it cannot be opened or lacks a function
// (nothing then verifies; the reason is in the debug log).
const Functions *load();

} // namespace UpdateVerifier::crypto
