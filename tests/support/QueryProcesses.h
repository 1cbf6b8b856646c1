#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>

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
