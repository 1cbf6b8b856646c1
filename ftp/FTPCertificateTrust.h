#pragma once

#include <QByteArray>
#include <QString>

// Certificates the user chose to trust although they failed the checks (a self-signed server, say),
// one per host and port, for the rest of the run. A changed certificate no longer matches, so the user
// is asked again.
namespace FTPCertificateTrust {

// The trusted SHA-256 digest for host:port; empty when none.
QByteArray TrustedDigest(const QString &host, int port);
void Trust(const QString &host, int port, const QByteArray &sha256);
void Forget(const QString &host, int port);
// Shows the certificate (host, fingerprint, reason) through the dialog service; true, and remembered,
// when the user trusts it.
bool Ask(const QString &host, int port, const QByteArray &sha256, const QString &reason);
// "AB:CD:..." as the user compares it.
QString Fingerprint(const QByteArray &sha256);

} // namespace FTPCertificateTrust
