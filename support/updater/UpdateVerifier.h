#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Checks that a downloaded update is the one the maker signed: its SHA-256 equals the digest the version
// list names, and the list's Ed25519 signature over "Orvanta <version> <digest>" holds for the public key
// given (the application's release key; tests pass their own). OpenSSL does the cryptography.
namespace UpdateVerifier {

// SHA-256 fed piece by piece as the download arrives.
class RunningDigest
{
public:
    RunningDigest();
    ~RunningDigest();
    RunningDigest(const RunningDigest &) = delete;
    RunningDigest &operator=(const RunningDigest &) = delete;

    void reset();
    void add(const char *data, qsizetype length);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    qint64 bytes() const { return m_bytes; }
    // Lower-case hex; the digest is finished and starts over.
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    qint64 m_bytes = 0;
};

// The SHA-256 of a file in lower-case hex; empty when it cannot be read.
QString fileDigest(const QString &path);

// The text the signature covers.
QByteArray signedText(const QString &version, const QString &hexDigest);

// Whether `signatureBase64` is a valid Ed25519 signature of `message` under `publicKeyPem` (a PEM
// "PUBLIC KEY"). False for a key or signature that does not decode.
bool verifySignature(const QByteArray &message, const QString &signatureBase64, const QByteArray &publicKeyPem);

// Both checks for the offered version: the digest of what arrived equals the list's (letter case of the
// hex ignored) and the signature holds over that version and digest.
bool verify(const QString &version, const QString &actualHexDigest, const QString &listedHexDigest,
            const QString &signatureBase64, const QByteArray &publicKeyPem);

// The release key the application carries as PEM (the build setting ORVANTA_UPDATE_PUBLIC_KEY, the key's
// one-line Base64 body);
// empty when the build has none, and then no update verifies. Tests set their own.
QByteArray releaseKey();
void setReleaseKeyForTests(const QByteArray &pem); // empty: the build's again

} // namespace UpdateVerifier
