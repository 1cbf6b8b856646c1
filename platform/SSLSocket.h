#pragma once

#include "TCPSocket.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

class QSslSocket;

namespace platform {

// The framework's TLS socket over QSslSocket: TLS 1.2 or later, the peer's chain and host name always
// checked. Either secure from the start (SetSecure(true): Event_Connected follows the handshake), or
// plain first and made secure later by StartTLS (Event_Encrypted follows), as explicit FTPS does.
// A certificate that fails the checks ends the connection with Error(kOpenConnectionError); its
// SHA-256 fingerprint and the reasons stay readable, so the owner can ask the user and connect again
// with SetTrustedCertificate. Only that exact certificate is then taken despite its faults.
class SSLSocket : public TCPSocket
{
    Q_OBJECT

public:
    explicit SSLSocket(QObject *parent = nullptr);
    ~SSLSocket() override;

    void SetSecure(bool secure) { m_secure = secure; }
    bool Secure() const { return m_secure; }
    // Replaces the system's authorities by those in the file (PEM): tests trust their own certificate.
    void SetCertificateAuthorityFile(const QString &path);
    // A certificate, by its SHA-256 digest, taken although it fails the checks (the user trusted it).
    void SetTrustedCertificate(const QByteArray &sha256) { m_trusted = sha256; }
    // The session of another (control) connection, resumed by this one's handshake, with its authorities
    // and trusted certificate.
    void ReuseSessionOf(const SSLSocket &other);

    // The name the peer's certificate must carry, when it is not Address() (a data connection dials the
    // control connection's peer address but checks the host name of the session).
    void SetVerifyName(const QString &name) { m_verifyName = name; }
    // Starts the handshake on a connected plain socket.
    void StartTLS();
    bool IsEncrypted() const;

    // After a certificate failure (or a handshake): the peer's certificate, its SHA-256 digest and why
    // it failed (empty when it passed).
    QSslCertificate PeerCertificate() const { return m_peerCertificate; }
    QByteArray PeerCertificateDigest() const { return m_peerCertificate.digest(QCryptographicHash::Sha256); }
    QString CertificateFailure() const { return m_certificateFailure; }

protected:
    void connectionMade() override;
    QString describeError() const override;
    virtual void Event_Encrypted() {}

private:
    QSslSocket *ssl() const;
    QSslConfiguration configuration() const;

    bool m_secure = false;
    bool m_starting = false;
    QByteArray m_trusted;
    QString m_caFile;
    QString m_verifyName;
    QByteArray m_sessionTicket;
    QSslCertificate m_peerCertificate;
    QString m_certificateFailure;
};

} // namespace platform
