#include "ZipStoreItem.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

#include <fcntl.h>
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
    m_name = clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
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
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    const QString sidecar = (slash >= 0 ? m_path.left(slash + 1) : QString()) + QStringLiteral("._") + m_name;
    // Most files have none: one failing open(2) decides, without Qt's file machinery.
    const int fd = ::open(QFile::encodeName(sidecar).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat st {};
    QByteArray head(26 + 12 * 16, '\0');
    const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, head.data(), head.size(), 0) : -1;
    head.truncate(std::max<ssize_t>(0, got));
    if (be32(head, 0) != kAppleDoubleMagic) {
        ::close(fd);
        return;
    }
    m_sidecar = sidecar;
    const int count = head.size() >= 26 ? qFromBigEndian<uint16_t>(head.constData() + 24) : 0;
    const int64_t size = st.st_size;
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
            char info[10];
            if (::pread(fd, info, sizeof info, offset) == 10) {
                m_hasFinderInfo = true;
                m_type = QByteArray(info, 4);
                m_creator = QByteArray(info + 4, 4);
                m_finderFlags = qFromBigEndian<uint16_t>(info + 8);
            }
        }
    }
    ::close(fd);
}
