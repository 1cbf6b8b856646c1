/*
 * Keeps accepted certificate digests in one in-memory table keyed by host and port; Ask adds to it
 * through Trust once the user agrees, and nothing is written to disk.
 */
#include "FTPCertificateTrust.h"

#include <platform/Dialogs.h>

#include <QHash>

namespace FTPCertificateTrust {

namespace {

QHash<QString, QByteArray> &store()
{
    static QHash<QString, QByteArray> trusted;
    return trusted;
}

// The host is lower-cased, so "Files" and "FILES" on port 21 share the entry "files:21".
QString key(const QString &host, int port) { return host.toLower() + u':' + QString::number(port); }

} // namespace

QByteArray TrustedDigest(const QString &host, int port) { return store().value(key(host, port)); }

// An insert replaces the digest already held for that key, so a host and port never have two.
void Trust(const QString &host, int port, const QByteArray &sha256) { store().insert(key(host, port), sha256); }

void Forget(const QString &host, int port) { store().remove(key(host, port)); }

QString Fingerprint(const QByteArray &sha256)
{
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

bool Ask(const QString &host, int port, const QByteArray &sha256, const QString &reason)
{
    const QString message = QStringLiteral("The certificate of %1:%2 could not be verified.").arg(host).arg(port);
    // Both values go in with one arg call, so a "%2" inside the reason stays literal.
    const QString explanation =
        QStringLiteral("Reason: %1\n\nSHA-256 fingerprint:\n%2\n\nTrust it only if you know that this is the "
                       "server's own certificate.")
            .arg(reason, Fingerprint(sha256));
    const platform::Dialogs::Button answer = platform::Dialogs::messageBox(
        message, explanation, platform::Dialogs::Icon::Caution, QStringLiteral("Trust"), QStringLiteral("Cancel"));
    if (answer != platform::Dialogs::Button::Action)
        return false;
    Trust(host, port, sha256);
    return true;
}

} // namespace FTPCertificateTrust
