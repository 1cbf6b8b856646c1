#include "PublishRecord.h"

#include "PublishRules.h"

#include <ftp/FTPListItem.h>

#include <foundation/AppIdentity.h>

#include <platform/SafeFile.h>
#include <platform/SpecialFolder.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

constexpr char kHeader[] = "Orvanta published files 1";

} // namespace

QString PublishRecord::FileFor(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login)
{
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    if (support.isNull() || siteFolder.isNull())
        return {};
    // One name per site folder and account, whatever they hold.
    const QByteArray key = (siteFolder.NativePath() + u'\n' + host.toLower() + u':' + QString::number(port) + u'\n' + login).toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(40));
    return support.NativePath() + u'/' + QString::fromLatin1(AppIdentity::kProductName) + QStringLiteral("/Published/") + name
           + QStringLiteral(".txt");
}

PublishRecord PublishRecord::Load(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login)
{
    PublishRecord record;
    record.m_path = FileFor(siteFolder, host, port, login);
    QFile file(record.m_path);
    if (record.m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return record;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kHeader)
        return record;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 5)
            continue;
        Entry entry;
        bool ok[4] = {};
        entry.localSize = fields.at(1).toLongLong(&ok[0]);
        entry.localModifiedNs = fields.at(2).toLongLong(&ok[1]);
        entry.listedSize = fields.at(3).toLongLong(&ok[2]);
        entry.listedDated = fields.at(4) != "-";
        entry.listedSeconds = entry.listedDated ? fields.at(4).toLongLong(&ok[3]) : 0;
        if (!entry.listedDated)
            ok[3] = true;
        if (ok[0] && ok[1] && ok[2] && ok[3])
            record.m_entries.insert(QUrl::fromPercentEncoding(fields.at(0)), entry);
    }
    return record;
}

bool PublishRecord::entryOf(const FTPListItem &listed, Entry &entry)
{
    if (!listed.IsFile())
        return false;
    entry.listedSize = static_cast<qint64>(listed.Size());
    entry.listedDated = listed.LastModified().isValid();
    entry.listedSeconds = entry.listedDated ? listed.LastModified().toSecsSinceEpoch() : 0;
    return true;
}

bool PublishRecord::Unchanged(const platform::FolderItem &file, const FTPListItem &listed) const
{
    const auto found = m_entries.constFind(listed.Path());
    if (found == m_entries.cend())
        return false;
    const PublishRules::LocalState local = PublishRules::StateOf(file);
    Entry now;
    if (!local.valid || !entryOf(listed, now))
        return false;
    now.localSize = local.size;
    now.localModifiedNs = local.modifiedNs;
    return now == *found;
}

void PublishRecord::Remember(const PublishedFile &sent)
{
    Entry entry;
    if (!sent.listed || !entryOf(*sent.listed, entry))
        return;
    entry.localSize = sent.localSize;
    entry.localModifiedNs = sent.localModifiedNs;
    // A copy the server holds cut short, or changed during its upload, is not the one this project sent.
    if (entry.listedSize != entry.localSize) {
        m_changed = m_entries.remove(sent.listed->Path()) || m_changed;
        return;
    }
    auto &kept = m_entries[sent.listed->Path()];
    if (!(kept == entry)) {
        kept = entry;
        m_changed = true;
    }
}

bool PublishRecord::Save()
{
    if (!m_changed || m_path.isEmpty())
        return true;
    QByteArray bytes = QByteArray(kHeader) + '\n';
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const Entry &e = it.value();
        bytes += QUrl::toPercentEncoding(it.key(), "/") + '\t' + QByteArray::number(e.localSize) + '\t'
                 + QByteArray::number(e.localModifiedNs) + '\t' + QByteArray::number(e.listedSize) + '\t'
                 + (e.listedDated ? QByteArray::number(e.listedSeconds) : QByteArray("-")) + '\n';
    }
    QDir().mkpath(m_path.left(m_path.lastIndexOf(u'/')));
    if (!platform::SafeFile::writeAll(m_path, bytes, &m_error, platform::SafeFile::Permissions::OwnerOnly))
        return false;
    m_changed = false;
    return true;
}
