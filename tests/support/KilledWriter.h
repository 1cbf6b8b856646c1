#pragma once

// A safe writer killed between its copy and its rename, as a kill of the application leaves one.
#include <platform/SafeFile.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Starts a writer of `folder/name` in a forked child (system calls and the writer only), lets it write a part
// and kills it before its rename; answers the copy it left beside the file (its path), empty when the child did
// not get that far or no one new file came.
inline QString killedWritersCopy(const QString &folder, const QString &name)
{
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        ::close(ready[0]);
        platform::SafeFile file(QDir(folder).filePath(name));
        if (!file.open() || file.write("half a page") != 11 || ::write(ready[1], "w", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    const bool wrote = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!wrote)
        return {};
    QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &old : before)
        after.removeAll(old);
    return after.size() == 1 ? QDir(folder).filePath(after.first()) : QString();
}

} // namespace testsupport
