#include "UpdateVerifier.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace UpdateVerifier {

struct RunningDigest::Context {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

RunningDigest::RunningDigest() : m_context(std::make_unique<Context>())
{
    reset();
}

RunningDigest::~RunningDigest() = default;

void RunningDigest::reset()
{
    EVP_DigestInit_ex(m_context->ctx.get(), EVP_sha256(), nullptr);
    m_bytes = 0;
}

void RunningDigest::add(const char *data, qsizetype length)
{
    if (length <= 0)
        return;
    EVP_DigestUpdate(m_context->ctx.get(), data, size_t(length));
    m_bytes += length;
}

QString RunningDigest::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->ctx.get(), digest, &length);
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
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                 &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const auto *signature = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    const auto *text = reinterpret_cast<const unsigned char *>(message.constData());
    return EVP_DigestVerify(ctx.get(), signature, size_t(decoded.decoded.size()), text, size_t(message.size())) == 1;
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
