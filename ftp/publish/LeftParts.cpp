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
const QString kPartSuffix = QStringLiteral(".orvanta-part");

bool isPart(const QString &leaf)
{
    return leaf.size() > 1 + kPartSuffix.size() && leaf.startsWith(u'.') && leaf.endsWith(kPartSuffix);
}

// The clock probe's marker: ".wd" and the seconds it was made at.
bool isMarker(const QString &leaf)
{
    if (leaf.size() < 4 || leaf.size() > 3 + 20 || !leaf.startsWith(QLatin1String(".wd")))
        return false;
    for (qsizetype i = 3; i < leaf.size(); ++i)
        if (!leaf.at(i).isDigit() || leaf.at(i).unicode() > 0x7f)
            return false;
    return true;
}

// An absolute path of steps that are neither empty, "." nor "..", with no control character, ending in a
// part's or a marker's name.
bool hasShape(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    const QStringList steps = path.mid(1).split(u'/');
    for (const QString &step : steps)
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    return isPart(steps.last()) || isMarker(steps.last());
}


} // namespace

QString LeftParts::RootOf(QString folder)
{
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder;
}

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
    for (qsizetype i = 1; i < lines.size() && paths.size() < kMaxPaths; ++i) {
        const QString path = QUrl::fromPercentEncoding(lines.at(i));
        if (hasShape(path) && !paths.contains(path))
            paths << path;
    }
    return paths;
}

QStringList LeftParts::Load(const QString &folder) const
{
    QStringList paths = Load();
    paths.removeIf([&](const QString &path) { return !Holds(folder, path); });
    return paths;
}

bool LeftParts::Holds(const QString &folder, const QString &path)
{
    const QString root = LeftParts::RootOf(folder);
    if (!hasShape(path) || !path.startsWith(root) || path.size() == root.size())
        return false;
    // What follows the root is steps of its own.
    const QString rest = path.mid(root.size());
    for (const QString &step : rest.split(u'/'))
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    const QString leaf = rest.mid(rest.lastIndexOf(u'/') + 1);
    // A part goes up in its page's folder; the marker only into the publishing folder itself.
    return isPart(leaf) || (isMarker(leaf) && !rest.contains(u'/'));
}

bool LeftParts::Replace(const QStringList &remove, const QStringList &add)
{
    m_taken = 0;
    const QStringList before = Load();
    QStringList kept = before;
    for (const QString &path : remove)
        kept.removeAll(path);
    // Bounded as a load bounds it, in lines and in bytes, so that whatever is written is read whole.
    const auto lineSize = [](const QString &path) { return QUrl::toPercentEncoding(path, "/").size() + 1; };
    qint64 bytes = qint64(sizeof kHeader); // the header and its line end
    for (const QString &path : std::as_const(kept))
        bytes += lineSize(path);
    for (const QString &path : add) {
        // A name of another shape is never kept; one kept already needs no room.
        if (!hasShape(path) || kept.contains(path)) {
            ++m_taken;
            continue;
        }
        const qint64 size = lineSize(path);
        if (qint64(sizeof kHeader) + size > kMaxBytes)
            break; // never readable: nothing gives way to it
        // The first name is the one about to be on the server: the oldest names give way to it.
        while (m_taken == 0 && !kept.isEmpty() && (bytes + size > kMaxBytes || kept.size() >= kMaxPaths)) {
            bytes -= lineSize(kept.first());
            kept.removeFirst();
        }
        if (bytes + size > kMaxBytes || kept.size() >= kMaxPaths)
            break;
        kept << path;
        bytes += size;
        ++m_taken;
    }
    if (!(kept == before || save(kept)))
        return false;
    if (!add.isEmpty() && m_taken == 0) {
        m_error = QStringLiteral("the name is longer than the list of temporary files can hold");
        return false;
    }
    return true;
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
