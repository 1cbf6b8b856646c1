#include "UpdateVerifier.h"

#include "CryptoLibrary.h"

#include <QFile>

namespace UpdateVerifier {

namespace {

struct DigestDeleter { void operator()(EVP_MD_CTX *ctx) const { crypto::load()->MD_CTX_free(ctx); } };
struct BioDeleter { void operator()(BIO *bio) const { crypto::load()->BIO_free(bio); } };
struct KeyDeleter { void operator()(EVP_PKEY *key) const { crypto::load()->PKEY_free(key); } };

} // namespace

// Without libcrypto the context stays nil and the digest empty, which matches no listed digest.
struct RunningDigest::Context {
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx{crypto::load() ? crypto::load()->MD_CTX_new() : nullptr};
};

RunningDigest::RunningDigest() : m_context(std::make_unique<Context>())
{
    reset();
}

RunningDigest::~RunningDigest() = default;

void RunningDigest::reset()
{
    if (m_context->ctx)
        crypto::load()->DigestInit_ex(m_context->ctx.get(), crypto::load()->sha256(), nullptr);
    m_bytes = 0;
}

void RunningDigest::add(const char *data, qsizetype length)
{
    if (length <= 0)
        return;
    if (m_context->ctx)
        crypto::load()->DigestUpdate(m_context->ctx.get(), data, size_t(length));
    m_bytes += length;
}

QString RunningDigest::hex()
{
    if (!m_context->ctx)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto::load()->DigestFinal_ex(m_context->ctx.get(), digest, &length);
    reset();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    RunningDigest digest;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        digest.add(block.constData(), qsizetype(n));
    }
    return digest.hex();
}

QByteArray signedText(const QString &version, const QString &hexDigest)
{
    return (QStringLiteral("Orvanta ") + version + QLatin1Char(' ') + hexDigest.toLower()).toUtf8();
}

bool verifySignature(const QByteArray &message, const QString &signatureBase64, const QByteArray &publicKeyPem)
{
    if (publicKeyPem.isEmpty() || signatureBase64.isEmpty())
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64)
        return false;
    const crypto::Functions *f = crypto::load();
    if (!f)
        return false;
    std::unique_ptr<BIO, BioDeleter> bio(f->BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(f->PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || f->PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(f->MD_CTX_new());
    if (!ctx || f->DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const auto *signature = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    const auto *text = reinterpret_cast<const unsigned char *>(message.constData());
    return f->DigestVerify(ctx.get(), signature, size_t(decoded.decoded.size()), text, size_t(message.size())) == 1;
}

bool verify(const QString &version, const QString &actualHexDigest, const QString &listedHexDigest,
            const QString &signatureBase64, const QByteArray &publicKeyPem)
{
    if (actualHexDigest.isEmpty() || actualHexDigest.compare(listedHexDigest.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    return verifySignature(signedText(version, actualHexDigest), signatureBase64, publicKeyPem);
}

namespace {
QByteArray &testKey()
{
    static QByteArray key;
    return key;
}
} // namespace

QByteArray releaseKey()
{
    if (!testKey().isEmpty())
        return testKey();
#ifdef ORVANTA_UPDATE_PUBLIC_KEY
    // The build setting is the key's one-line Base64 body.
    return QByteArray("-----BEGIN PUBLIC KEY-----\n") + QByteArray(ORVANTA_UPDATE_PUBLIC_KEY).trimmed()
           + QByteArray("\n-----END PUBLIC KEY-----\n");
#else
    return {};
#endif
}

void setReleaseKeyForTests(const QByteArray &pem)
{
    testKey() = pem;
}

} // namespace UpdateVerifier
