/*
 * Runs TLS over a TCP socket, either as soon as it connects or later on request. connectionMade
 * and StartTLS both apply configuration() and start the handshake, and m_starting tells the
 * encrypted handler which of them did. Certificate errors arrive during the handshake and are
 * either ignored for the trusted digest or kept as the text describeError returns. ReuseSessionOf
 * has to come before the handshake, because configuration() reads the ticket and authorities then.
 */
#include "SSLSocket.h"

#include <QSslSocket>
#include <QStringList>

namespace platform {

SSLSocket::SSLSocket(QObject *parent) : TCPSocket(std::make_unique<QSslSocket>(), parent)
{
    // Direct: errors may only be ignored from inside this signal. No user code runs here.
    connect(ssl(), &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        // Stored before the test below, since PeerCertificateDigest() hashes this member.
        m_peerCertificate = ssl()->peerCertificate();
        if (!m_trusted.isEmpty() && PeerCertificateDigest() == m_trusted) {
            ssl()->ignoreSslErrors(errors);
            m_certificateFailure.clear();
            return;
        }
        QStringList reasons;
        for (const QSslError &e : errors)
            reasons << e.errorString();
        m_certificateFailure = reasons.join(QStringLiteral("; "));
    }, Qt::DirectConnection);
    connect(ssl(), &QSslSocket::encrypted, this, [this] {
        post([this] {
            m_peerCertificate = ssl()->peerCertificate();
            if (m_starting) {
                m_starting = false;
                Event_Encrypted();
            } else {
                Event_Connected();
            }
        });
    });
}

SSLSocket::~SSLSocket() = default;

QSslSocket *SSLSocket::ssl() const { return static_cast<QSslSocket *>(socket()); }

void SSLSocket::SetCertificateAuthorityFile(const QString &path) { m_caFile = path; }

void SSLSocket::ReuseSessionOf(const SSLSocket &other)
{
    // Copies the ticket held at this moment; one the other connection receives later is not picked
    // up. m_verifyName is not copied.
    m_sessionTicket = other.ssl()->sslConfiguration().sessionTicket();
    // The same server: the same authorities and the certificate the user trusted hold for it.
    m_caFile = other.m_caFile;
    m_trusted = other.m_trusted;
}

QSslConfiguration SSLSocket::configuration() const
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Qt sets this option by default, and sessionTicket() then stays empty, leaving ReuseSessionOf
    // nothing to resume.
    c.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (!m_caFile.isEmpty())
        c.setCaCertificates(QSslCertificate::fromPath(m_caFile));
    if (!m_sessionTicket.isEmpty())
        c.setSessionTicket(m_sessionTicket);
    return c;
}

void SSLSocket::connectionMade()
{
    if (!m_secure) {
        Event_Connected();
        return;
    }
    // Secure from the start: Event_Connected waits for the handshake.
    m_starting = false;
    ssl()->setSslConfiguration(configuration());
    ssl()->setPeerVerifyName(m_verifyName.isEmpty() ? Address() : m_verifyName);
    m_certificateFailure.clear();
    ssl()->startClientEncryption();
}

void SSLSocket::StartTLS()
{
    m_starting = true;
    // Reasons left from an earlier handshake would otherwise hide a later plain socket error in
    // describeError.
    m_certificateFailure.clear();
    ssl()->setSslConfiguration(configuration());
    ssl()->setPeerVerifyName(m_verifyName.isEmpty() ? Address() : m_verifyName);
    ssl()->startClientEncryption();
}

QString SSLSocket::describeError() const
{
    return m_certificateFailure.isEmpty() ? TCPSocket::describeError() : m_certificateFailure;
}

bool SSLSocket::IsEncrypted() const { return ssl()->isEncrypted(); }

} // namespace platform
