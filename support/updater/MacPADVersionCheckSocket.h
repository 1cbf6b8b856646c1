#pragma once

#include <foundation/TimeOutSocket.h>

#include <QString>
#include <QStringList>

// Asks the update server whether a newer version exists: fetches the version property list, takes the
// version, release notes, product page, download addresses and the download's digest and signature out of
// the property list's top dictionary (a key's name inside a value is only text), compares the version with the running one and ends every
// check with exactly one Finished(code):
//   0 not newer, 1 no address or version given, 2 a socket error, a time-out or a dropped connection,
//   3 status 404 or no "<?xml", 4 the version entry missing or broken, 5 a newer version.
// One check per object; main thread.
class MacPADVersionCheckSocket : public TimeOutSocket
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 3000;

    explicit MacPADVersionCheckSocket(QObject *parent = nullptr);

    void CheckVersion(const QString &url, const QString &currentVersion);

    QString NewVersion() const { return pNewVersion; }
    QString ReleaseNotes() const { return pReleaseNotes; }
    QString ProductPageURL() const { return pProductPageURL; }
    QString ErrorMessage() const { return pErrorMessage; }
    int DownloadURLCount() const { return int(pDownloadURLs.size()); }
    QString DownloadURL(int index) const { return pDownloadURLs.value(index); }
    // The download's SHA-256 (hex) and its Base64 Ed25519 signature over "Orvanta <version> <digest>".
    QString DownloadSHA256() const { return pDownloadSHA256; }
    QString DownloadSignature() const { return pDownloadSignature; }
    // The download's size in bytes as the list announces it ("productDownloadSize"); -1 when it gives none.
    qint64 DownloadSize() const { return pDownloadSize; }

    // Reads a reply as the check does; the code it would finish with.
    int ReadReply(int status, const QByteArray &body);

    // A total order of versions: -1, 0 or 1 as `a` is older than, level with or newer than `b`. Chunks
    // (splitVersion) are compared in turn: numbers by value, text by its characters, and where the kinds
    // differ text < the end of a version < "." < a number.
    static int compareVersions(const QString &a, const QString &b);
    // Whether newVersion is newer than currentVersion.
    static bool compareVersion(const QString &newVersion, const QString &currentVersion);
    static QStringList splitVersion(const QString &version);
    static int getCharType(const QString &chunk);
    static QString translateEntities(const QString &text);

signals:
    void finished(int code);

protected:
    // The one way a check ends: the message kept, the socket closed, then Finished.
    void returnError(int code, const QString &message);
    // Raised once per check; by default emits finished().
    virtual void Finished(int code);

    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;
    void Error(int code) override;
    void TimedOut() override;

    QString pNewVersion;
    QString pCurrentVersion;
    QString pReleaseNotes;
    QString pErrorMessage;
    QString pProductPageURL;
    QStringList pDownloadURLs;
    QString pDownloadSHA256;
    QString pDownloadSignature;
    qint64 pDownloadSize = -1;

private:
    bool m_ended = false;
};
