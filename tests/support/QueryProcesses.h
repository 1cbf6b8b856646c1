#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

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

} // namespace testsupport
