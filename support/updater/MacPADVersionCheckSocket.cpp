#include "MacPADVersionCheckSocket.h"

#include "UpdaterTexts.h"

namespace {

// The decoded text of the first "<string>" after `key`, up to the next "<"; false when any marker is missing.
bool stringAfterKey(const QString &doc, const QString &key, QString &value)
{
    const qsizetype at = doc.indexOf(QLatin1Char('>') + key + QLatin1Char('<'), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const qsizetype open = doc.indexOf(QLatin1String("<string>"), at, Qt::CaseInsensitive);
    if (open < 0)
        return false;
    const qsizetype start = open + 8;
    const qsizetype end = doc.indexOf(QLatin1Char('<'), start);
    if (end < 0)
        return false;
    value = MacPADVersionCheckSocket::translateEntities(doc.mid(start, end - start));
    return true;
}

} // namespace

MacPADVersionCheckSocket::MacPADVersionCheckSocket(QObject *parent) : TimeOutSocket(parent) {}

void MacPADVersionCheckSocket::CheckVersion(const QString &url, const QString &currentVersion)
{
    pCurrentVersion = currentVersion.toLower();
    pNewVersion.clear();
    pReleaseNotes.clear();
    pErrorMessage.clear();
    m_ended = false;
    if (url.isEmpty()) {
        returnError(1, QStringLiteral("URL was not given"));
        return;
    }
    if (currentVersion.isEmpty()) {
        returnError(1, QStringLiteral("Current version was not given"));
        return;
    }
    Get(url, platform::FolderItem(), kConnectTimeoutMs);
}

void MacPADVersionCheckSocket::returnError(int code, const QString &message)
{
    if (m_ended)
        return;
    m_ended = true;
    pErrorMessage = message;
    CloseZorp();
    Finished(code);
}

void MacPADVersionCheckSocket::Finished(int code)
{
    emit finished(code);
}

void MacPADVersionCheckSocket::PageReceived(const QString &, int httpStatus, const platform::InternetHeaders &,
                                            const QByteArray &content)
{
    const int code = ReadReply(httpStatus, content);
    returnError(code, pErrorMessage);
}

// A dropped connection (102) and a time-out end the check as a socket error too, so a forced check
// tells the user instead of showing nothing.
void MacPADVersionCheckSocket::Error(int code)
{
    returnError(2, QStringLiteral("Socket error ") + QString::number(code));
}

void MacPADVersionCheckSocket::TimedOut()
{
    returnError(2, QStringLiteral("Socket error: timed out"));
}

int MacPADVersionCheckSocket::ReadReply(int status, const QByteArray &body)
{
    if (status == 404) {
        pErrorMessage = QStringLiteral("404 error returned from server");
        return 3;
    }
    const qsizetype xml = body.indexOf("<?xml");
    if (xml < 0 && !QString::fromUtf8(body).contains(QLatin1String("<?xml"), Qt::CaseInsensitive)) {
        pErrorMessage = QStringLiteral("File was not valid XML");
        return 3;
    }
    QString doc = QString::fromUtf8(body);
    doc = doc.mid(doc.indexOf(QLatin1String("<?xml"), 0, Qt::CaseInsensitive));

    const qsizetype key = doc.indexOf(QLatin1String(">productVersion<"), 0, Qt::CaseInsensitive);
    if (key < 0) {
        pErrorMessage = QStringLiteral("productVersion tag was not found");
        return 4;
    }
    const qsizetype open = doc.indexOf(QLatin1String("<string>"), key, Qt::CaseInsensitive);
    if (open < 0) {
        pErrorMessage = QStringLiteral("string key after productVersion tag was not found");
        return 4;
    }
    const qsizetype end = doc.indexOf(QLatin1Char('<'), open + 8);
    if (end < 0) {
        pErrorMessage = QStringLiteral("The closing tag for the version string was not found");
        return 4;
    }
    pNewVersion = translateEntities(doc.mid(open + 8, end - open - 8)).toLower();

    if (!stringAfterKey(doc, QStringLiteral("productReleaseNotes"), pReleaseNotes))
        pReleaseNotes = CheckVersionStrings::kReleaseNotesUnavailable();
    if (!stringAfterKey(doc, QStringLiteral("productPageURL"), pProductPageURL))
        pProductPageURL.clear();
    if (!stringAfterKey(doc, QStringLiteral("productDownloadSHA256"), pDownloadSHA256))
        pDownloadSHA256.clear();
    if (!stringAfterKey(doc, QStringLiteral("productDownloadSignature"), pDownloadSignature))
        pDownloadSignature.clear();

    pDownloadURLs.clear();
    const qsizetype urls = doc.indexOf(QLatin1String(">productDownloadURL<"), 0, Qt::CaseInsensitive);
    const qsizetype array = urls < 0 ? -1 : doc.indexOf(QLatin1String("<array>"), urls, Qt::CaseInsensitive);
    const qsizetype arrayEnd = array < 0 ? -1 : doc.indexOf(QLatin1String("</array>"), array + 7, Qt::CaseInsensitive);
    if (arrayEnd >= 0) {
        const QString list = doc.mid(array + 7, arrayEnd - array - 7);
        qsizetype s = list.indexOf(QLatin1String("<string>"), 0, Qt::CaseInsensitive);
        qsizetype e = s < 0 ? -1 : list.indexOf(QLatin1String("</string>"), s, Qt::CaseInsensitive);
        while (s >= 0 && e >= 0) {
            pDownloadURLs.append(translateEntities(list.mid(s + 8, e - s - 8)));
            s = list.indexOf(QLatin1String("<string>"), e, Qt::CaseInsensitive);
            e = s < 0 ? -1 : list.indexOf(QLatin1String("</string>"), s, Qt::CaseInsensitive);
        }
    }
    if (compareVersion(pNewVersion, pCurrentVersion)) {
        pErrorMessage = QStringLiteral("New version found");
        return 5;
    }
    pErrorMessage = QStringLiteral("No new version");
    return 0;
}

QString MacPADVersionCheckSocket::translateEntities(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    out.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return out;
}

int MacPADVersionCheckSocket::getCharType(const QString &chunk)
{
    if (chunk == QLatin1String("."))
        return 3;
    if (chunk == QLatin1String("0"))
        return 1;
    // The number the leading digits spell (0 when none), as the framework's Val reads it.
    qsizetype n = 0;
    while (n < chunk.size() && chunk.at(n).isDigit() && chunk.at(n).unicode() < 128)
        ++n;
    return n > 0 && chunk.left(n).toLongLong() != 0 ? 1 : 2;
}

QStringList MacPADVersionCheckSocket::splitVersion(const QString &version)
{
    QStringList chunks;
    QString current = version.left(1);
    int previous = getCharType(current);
    for (qsizetype i = 1; i < version.size(); ++i) {
        const QString c = version.mid(i, 1);
        const int type = getCharType(c);
        if (type != previous || previous == 3) {
            chunks.append(current);
            current = c;
        } else {
            current += c;
        }
        previous = type;
    }
    chunks.append(current);
    return chunks;
}

bool MacPADVersionCheckSocket::compareVersion(const QString &newVersion, const QString &currentVersion)
{
    const QStringList r = splitVersion(currentVersion);
    const QStringList n = splitVersion(newVersion);
    const qsizetype m = qMin(r.size(), n.size());
    for (qsizetype i = 0; i < m; ++i) {
        const int tr = getCharType(r.at(i));
        const int tn = getCharType(n.at(i));
        if (tr != tn) {
            if (tn == 2)
                return false; // current is a number or separator, new is text
            if (tr == 2)
                return true;
            return tr == 3; // one a number, the other a separator
        }
        if (tr == 1) {
            const qint32 rv = qint32(r.at(i).toLongLong());
            const qint32 nv = qint32(n.at(i).toLongLong());
            if (rv != nv)
                return rv < nv;
        } else if (tr == 2) {
            const int order = n.at(i).compare(r.at(i));
            if (order != 0)
                return order > 0;
        }
    }
    if (r.size() == n.size())
        return false;
    const QString next = n.size() > r.size() ? n.at(m) : r.at(m);
    const bool longerIsNewer = next == QLatin1String(".") || QStringLiteral("1234567890").contains(next);
    return longerIsNewer ? n.size() > r.size() : n.size() < r.size();
}
