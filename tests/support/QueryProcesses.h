#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <platform/QueryMemory.h>

#include <cstdint>

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// The processes this one started to run SQL read from a file (read from /proc: name and parent).
inline QList<pid_t> queryProcesses()
{
    QList<pid_t> found;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (text.contains("(orvanta-query)") && fields.size() > 1 && fields[1].toLongLong() == ::getpid())
            found << pid_t(entry.fileName().toLongLong());
    }
    return found;
}

// The CPU time the process has used so far, in ms (utime and stime of /proc/<pid>/stat); -1 when it is gone.
inline qint64 processCpuMs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// A slot of a file's shared memory bound whose process writes what it likes into it, as a lying query process
// would: held by the test as a live process's is, written through its own mapping of the segment.
class LyingSlot
{
public:
    explicit LyingSlot(const QString &file)
    {
        QString error;
        m_slot = platform::QueryMemory::Take(file, error);
        if (m_slot)
            m_mapped = ::mmap(nullptr, sizeof(platform::QueryMemory::Segment), PROT_READ | PROT_WRITE, MAP_SHARED,
                              m_slot.descriptor(), 0);
    }
    ~LyingSlot()
    {
        if (m_mapped != MAP_FAILED)
            ::munmap(m_mapped, sizeof(platform::QueryMemory::Segment));
    }
    LyingSlot(const LyingSlot &) = delete;
    LyingSlot &operator=(const LyingSlot &) = delete;
    bool mapped() const { return m_mapped != MAP_FAILED; }
    void write(std::int64_t charge)
    {
        static_cast<platform::QueryMemory::Segment *>(m_mapped)->charged[m_slot.index()].store(charge);
    }

private:
    platform::QueryMemory::Slot m_slot;
    void *m_mapped = MAP_FAILED;
};

// An environment variable as given for the guard's life (the query program, a fake's mode).
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char *name, const QByteArray &value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~EnvironmentGuard()
    {
        if (m_was)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    const char *const m_name;
    const bool m_was;
    const QByteArray m_before;
};

} // namespace testsupport
