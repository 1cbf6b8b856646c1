#include "RsrcForkStreams.h"

#include "ZipConfig.h"

#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <sys/stat.h>

namespace {
constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion = 0x00020000;
constexpr uint32_t kFinderInfoId = 9;
constexpr uint32_t kForkId = 2;
// A sidecar is read whole, so one beyond the fork limit (and room for its header and Finder information) is
// left alone as if foreign: never read, never overwritten.
int64_t maxSidecar() { return ZipConfig::MaxResourceForkBytes + 65536; }

uint32_t be32(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromBigEndian<uint32_t>(b.constData() + at) : 0;
}
uint16_t be16(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromBigEndian<uint16_t>(b.constData() + at) : 0;
}
QByteArray bytesBE32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
bool allZero(const QByteArray &b)
{
    return std::all_of(b.cbegin(), b.cend(), [](char c) { return c == '\0'; });
}
} // namespace

namespace MacSidecar {

QString PathFor(const QString &filePath)
{
    const QFileInfo info(filePath);
    return info.path() + QStringLiteral("/._") + info.fileName();
}

State Read(const QString &filePath, Contents &contents)
{
    contents = Contents();
    const QString path = PathFor(filePath);
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return State::Absent;
    if (!S_ISREG(st.st_mode) || st.st_size > maxSidecar())
        return State::Foreign;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return State::Foreign;
    const QByteArray data = f.readAll();
    if (be32(data, 0) != kMagic)
        return State::Foreign;
    const int count = be16(data, 24);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 26 + 12 * qsizetype(i);
        if (at + 12 > data.size())
            break;
        const uint32_t id = be32(data, at);
        const int64_t offset = be32(data, at + 4);
        const int64_t length = be32(data, at + 8);
        if (offset + length > data.size())
            continue; // a cut-off entry is left out
        if (id == kFinderInfoId)
            contents.finderInfo = data.mid(offset, std::min<int64_t>(length, 32)).leftJustified(32, '\0', true);
        else if (id == kForkId)
            contents.fork = data.mid(offset, length);
    }
    return State::AppleDouble;
}

QByteArray Encode(const Contents &contents)
{
    const QByteArray info = contents.finderInfo.leftJustified(32, '\0', true);
    constexpr uint32_t infoOffset = 26 + 2 * 12;
    QByteArray b = bytesBE32(kMagic) + bytesBE32(kVersion) + QByteArray(16, '\0');
    b += QByteArray("\x00\x02", 2);
    b += bytesBE32(kFinderInfoId) + bytesBE32(infoOffset) + bytesBE32(32);
    b += bytesBE32(kForkId) + bytesBE32(infoOffset + 32) + bytesBE32(static_cast<uint32_t>(contents.fork.size()));
    return b + info + contents.fork;
}

bool Write(const QString &filePath, const Contents &contents)
{
    Contents existing;
    const State state = Read(filePath, existing);
    if (state == State::Foreign)
        return false;
    const QString path = PathFor(filePath);
    if (allZero(contents.finderInfo) && contents.fork.isEmpty())
        return state == State::Absent || QFile::remove(path);
    // A hidden copy renamed over the name, so a link there is replaced, not followed.
    return platform::SafeFile::writeAll(path, Encode(contents));
}

bool SetFinderInfo(const QString &filePath, const QByteArray &finderInfo)
{
    Contents contents;
    if (Read(filePath, contents) == State::Foreign)
        return false;
    contents.finderInfo = finderInfo.leftJustified(32, '\0', true);
    return Write(filePath, contents);
}

} // namespace MacSidecar

// ---- RsrcForkReader

void RsrcForkReader::GetErrorDescription(int32_t &code, QString &text)
{
    code = m_errCode;
    text = m_errCode != 0 ? QStringLiteral("open or read error (") + QString::number(m_errCode) + QLatin1Char(')')
                          : QString();
}

bool RsrcForkReader::Open()
{
    if (m_open)
        return true;
    if (m_f.isNull())
        throw platform::NilObjectException();
    m_errCode = 0;
    m_length = 0;
    m_bytesRead = 0;
    m_fork.clear();
    if (!m_f.Exists())
        return false;
    MacSidecar::Contents contents;
    if (MacSidecar::Read(m_f.NativePath(), contents) == MacSidecar::State::AppleDouble)
        m_fork = contents.fork;
    m_length = static_cast<int32_t>(std::min<qsizetype>(m_fork.size(), INT32_MAX));
    m_open = true;
    return true;
}

QByteArray RsrcForkReader::Read(int32_t count)
{
    if (m_errCode != 0)
        return {};
    if (!m_open)
        throw platform::RuntimeException();
    const int64_t n = std::min<int64_t>(count, int64_t(m_length) - m_bytesRead);
    if (n <= 0)
        return {};
    const QByteArray out = m_fork.mid(m_bytesRead, static_cast<qsizetype>(n));
    m_bytesRead += static_cast<int32_t>(n);
    return out;
}

bool RsrcForkReader::Skip(uint64_t count)
{
    if (m_errCode != 0)
        return false;
    if (!m_open)
        throw platform::RuntimeException();
    const auto n = static_cast<int64_t>(static_cast<uint32_t>(count));
    if (m_bytesRead + n > m_length) {
        m_bytesRead = m_length;
        return false;
    }
    m_bytesRead += static_cast<int32_t>(n);
    return true;
}

// ---- RsrcForkWriter

void RsrcForkWriter::GetErrorDescription(int32_t &code, QString &text)
{
    code = m_errCode;
    if (m_errCode == kTooLarge)
        text = QStringLiteral("the resource fork is larger than the limit of ") +
               QString::number(ZipConfig::MaxResourceForkBytes) + QStringLiteral(" bytes");
    else
        text = m_errCode != 0 ? QStringLiteral("open or write error") : QString();
}

bool RsrcForkWriter::Open()
{
    if (m_open)
        return true;
    if (m_f.isNull())
        throw platform::NilObjectException();
    m_errCode = 0;
    m_fork.clear();
    m_pos = 0;
    // The file may still be on its way (extraction writes it under a temporary name): its folder must exist.
    const platform::FolderItem parent = m_f.Parent();
    if (parent.isNull() || !parent.IsFolder())
        return false;
    MacSidecar::Contents contents;
    if (MacSidecar::Read(m_f.NativePath(), contents) == MacSidecar::State::Foreign) {
        m_errCode = kForeignSidecar;
        return false;
    }
    m_open = true;
    return true;
}

bool RsrcForkWriter::Write(const QByteArray &data)
{
    if (m_errCode != 0)
        return false;
    if (!m_open)
        throw platform::RuntimeException();
    if (m_pos + data.size() > std::min<int64_t>(INT32_MAX, ZipConfig::MaxResourceForkBytes)) {
        m_errCode = kTooLarge;
        return false;
    }
    if (m_fork.size() < m_pos + data.size())
        m_fork.resize(static_cast<qsizetype>(m_pos + data.size()), '\0');
    std::copy(data.cbegin(), data.cend(), m_fork.begin() + static_cast<qsizetype>(m_pos));
    m_pos += data.size();
    return true;
}

bool RsrcForkWriter::Skip(uint64_t count)
{
    if (m_errCode != 0)
        return false;
    if (!m_open)
        throw platform::RuntimeException();
    const int64_t to = static_cast<uint32_t>(m_pos + static_cast<int64_t>(static_cast<uint32_t>(count)));
    if (to > std::min<int64_t>(INT32_MAX, ZipConfig::MaxResourceForkBytes)) {
        m_errCode = kTooLarge;
        return false;
    }
    m_pos = to;
    return true;
}

bool RsrcForkWriter::Flush()
{
    if (!m_open)
        throw platform::RuntimeException();
    return m_errCode == 0;
}

bool RsrcForkWriter::Close()
{
    if (!m_open)
        return m_errCode == 0;
    m_open = false;
    if (m_fork.size() < m_pos)
        m_fork.resize(static_cast<qsizetype>(m_pos), '\0');
    MacSidecar::Contents contents;
    MacSidecar::Read(m_f.NativePath(), contents);
    contents.fork = m_fork;
    const bool written = MacSidecar::Write(m_f.NativePath(), contents);
    m_touched = true;
    return m_errCode == 0 && written;
}
