#pragma once

// What this process holds, for tests that bound the memory a piece of work takes here.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// A field of a process's /proc status in kB ("VmRSS:", "VmHWM:"), this one's by default; -1 when it cannot be read.
inline qint64 statusKb(const char *field, const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The same of another process.
inline qint64 statusKb(const char *field, qint64 pid)
{
    return statusKb(field, QString::number(pid));
}

// The peak (VmHWM) counts from now on.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace testsupport
