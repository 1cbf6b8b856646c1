#include "ZipStoreItem.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kResourceForkId = 2;
constexpr uint32_t kFinderInfoId = 9;

uint32_t be32(const QByteArray &b, qsizetype at)
{
    return at + 4 <= b.size() ? qFromBigEndian<uint32_t>(b.constData() + at) : 0;
}

QDateTime fromTimespec(const timespec &t)
{
    return QDateTime::fromMSecsSinceEpoch(int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

} // namespace

ZipStoreItem::ZipStoreItem(const QString &path) : m_path(path)
{
    if (path.isEmpty())
        return;
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    m_path = clean;
    m_name = QFileInfo(clean).fileName();
    struct stat st {};
    const QByteArray native = QFile::encodeName(clean);
    if (::lstat(native.constData(), &st) != 0)
        return;
    m_exists = true;
    m_mode = st.st_mode;
    m_isLink = S_ISLNK(st.st_mode);
    m_isFolder = S_ISDIR(st.st_mode);
    m_modified = fromTimespec(st.st_mtim);
    m_created = fromTimespec(st.st_ctim);
    if (m_isLink) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(native.constData(), target.data(), target.size());
        m_linkTarget = n > 0 ? target.left(n) : QByteArray();
        m_length = m_linkTarget.size();
    } else if (!m_isFolder) {
        m_length = st.st_size;
    }
    if (!m_isLink)
        readSidecar();
}

bool ZipStoreItem::IsSidecarOf(const QString &folder, const QString &name)
{
    if (!name.startsWith(QLatin1String("._")) || name.size() < 3)
        return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name.mid(2)).constData(), &st) == 0;
}

void ZipStoreItem::readSidecar()
{
    const QString dir = QFileInfo(m_path).path();
    const QString sidecar = dir + QStringLiteral("/._") + m_name;
    QFile f(sidecar);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = f.read(26 + 12 * 16);
    if (be32(head, 0) != kAppleDoubleMagic)
        return;
    m_sidecar = sidecar;
    const int count = head.size() >= 26 ? qFromBigEndian<uint16_t>(head.constData() + 24) : 0;
    const int64_t size = f.size();
    for (int i = 0; i < count && 26 + 12 * (i + 1) <= head.size(); ++i) {
        const qsizetype at = 26 + 12 * i;
        const uint32_t id = be32(head, at);
        const int64_t offset = be32(head, at + 4);
        const int64_t length = be32(head, at + 8);
        if (offset + length > size)
            continue; // a damaged sidecar adds nothing
        if (id == kResourceForkId) {
            m_rsrcOffset = offset;
            m_rsrcLength = length;
        } else if (id == kFinderInfoId && length >= 10) {
            f.seek(offset);
            const QByteArray info = f.read(10);
            if (info.size() == 10) {
                m_hasFinderInfo = true;
                m_type = info.left(4);
                m_creator = info.mid(4, 4);
                m_finderFlags = qFromBigEndian<uint16_t>(info.constData() + 8);
            }
        }
    }
}
