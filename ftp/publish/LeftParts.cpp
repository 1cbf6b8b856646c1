#include "LeftParts.h"

#include <foundation/AppIdentity.h>

#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <platform/SpecialFolder.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

constexpr char kHeader[] = "Orvanta left parts 1";

} // namespace

LeftParts::LeftParts(QString host, int port, QString login)
{
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    if (support.isNull())
        return;
    // One name per account, whatever its texts hold.
    const QByteArray key = (host.toLower() + u':' + QString::number(port) + u'\n' + login).toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(40));
    m_path = support.NativePath() + u'/' + QString::fromLatin1(AppIdentity::kProductName) + QStringLiteral("/Published/") + name
             + QStringLiteral(".parts");
}

QStringList LeftParts::Load() const
{
    if (m_path.isEmpty())
        return {};
    // A regular file of bounded size only: a pipe put at the path cannot hold the login.
    const std::optional<QByteArray> bytes = platform::readRegularFile(m_path, kMaxBytes, true);
    if (!bytes)
        return {};
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.isEmpty() || lines.first() != kHeader)
        return {};
    QStringList paths;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString path = QUrl::fromPercentEncoding(lines.at(i));
        // Only a part name is ever deleted on this list's word.
        if (path.endsWith(QLatin1String(".orvanta-part")) && !paths.contains(path))
            paths << path;
    }
    return paths;
}

bool LeftParts::Add(const QStringList &paths)
{
    QStringList kept = Load();
    const qsizetype before = kept.size();
    for (const QString &path : paths)
        if (!path.isEmpty() && !kept.contains(path))
            kept << path;
    return kept.size() == before || save(kept);
}

bool LeftParts::Remove(const QStringList &paths)
{
    QStringList kept = Load();
    const qsizetype before = kept.size();
    for (const QString &path : paths)
        kept.removeAll(path);
    return kept.size() == before || save(kept);
}

bool LeftParts::save(const QStringList &paths)
{
    if (m_path.isEmpty())
        return false;
    if (paths.isEmpty()) {
        QFile::remove(m_path);
        return true;
    }
    QByteArray bytes = QByteArray(kHeader) + '\n';
    for (const QString &path : paths)
        bytes += QUrl::toPercentEncoding(path, "/") + '\n';
    QDir().mkpath(m_path.left(m_path.lastIndexOf(u'/')));
    return platform::SafeFile::writeAll(m_path, bytes, &m_error, platform::SafeFile::Permissions::OwnerOnly);
}
