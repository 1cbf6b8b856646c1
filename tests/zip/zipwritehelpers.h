/*
 * Supplies the writing tests with input and records what the zip code does with it. Files and
 * trees are generated with fixed contents, modes and times; outside tools run with their output
 * captured. The source and the monitor stand at the two ends of a store operation: one hands out
 * bytes, the other receives progress, and both can make the operation stop at a chosen point.
 */
#pragma once

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipProgressNotifier.h>
#include <support/zip/ZipStoreSource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

// Helpers of the writing-side tests: outside tools, generated trees, recording sources and monitors.
namespace zipwrite {

inline bool haveTool(const QString &name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

struct ToolRun
{
    int code = -1;
    QByteArray out;
};

inline ToolRun runTool(const QString &program, const QStringList &args, const QString &workDir = {},
                       const QString &stdinFile = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    p.start(program, args);
    p.waitForFinished(120000);
    // A crashed program is reported as -1, which keeps it apart from an ordinary exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mode is applied by chmod once the file is closed, so the umask does not reduce it and an
// existing file gets it as well.
inline void writeFile(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
}

// Sets access and modification time alike, in whole seconds. A link's own time is changed, not its
// target's.
inline void setTime(const QString &path, const QDateTime &when)
{
    const int64_t s = when.toSecsSinceEpoch();
    const timespec t[2] = {{s, 0}, {s, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, AT_SYMLINK_NOFOLLOW);
}

// The tree the round trips use: empty file and folder, spaces and non-ASCII names, a link, three modes,
// 1979 and 2038 dates (the first stored as 1980), a 3 MB file.
inline void makeTree(const QString &root)
{
    QDir().mkpath(root + "/empty folder");
    QDir().mkpath(root + "/sub/deeper");
    writeFile(root + "/empty.txt", {});
    writeFile(root + "/with space.txt", "spaced\n");
    writeFile(root + QString::fromUtf8("/Grüße ñ.txt"), "non-ascii\n", 0600);
    writeFile(root + "/run.sh", "#!/bin/sh\necho hi\n", 0755);
    QByteArray big;
    big.reserve(3 * 1024 * 1024);
    // A fixed seed and wrapping 32-bit arithmetic give the same bytes on every run. The first step
    // yields 3554416254, whose upper half 54236 is divisible by 7, so the file starts with 'a'.
    uint32_t x = 12345;
    while (big.size() < 3 * 1024 * 1024) {
        x = x * 1103515245u + 12345u;
        big.append(static_cast<char>('a' + (x >> 16) % 7));
        // A newline follows whenever the low byte is zero, so the last round may leave the file
        // one byte over 3 MiB.
        if ((x & 0xFF) == 0)
            big.append('\n');
    }
    writeFile(root + "/sub/big.bin", big);
    writeFile(root + "/sub/deeper/note.txt", "deep\n");
    ::symlink("../with space.txt", QFile::encodeName(root + "/sub/link").constData());
    // Times are set after the contents, because writing a file would move its time again.
    setTime(root + "/with space.txt", QDateTime(QDate(2038, 6, 1), QTime(12, 0, 0)));
    setTime(root + "/run.sh", QDateTime(QDate(1980, 1, 2), QTime(10, 0, 0)));
}

// Hands out given bytes and records the size of every read.
class RecordingSource final : public ZipStoreSource
{
public:
    // With the default of -1 the source does not fail early and runs to the end of its bytes.
    explicit RecordingSource(QByteArray bytes, int64_t failAfter = -1) : m_bytes(std::move(bytes)), m_failAfter(failAfter) {}
    bool Open() override
    {
        opened = true;
        return openResult;
    }
    QByteArray Read(int64_t count) override
    {
        reads.push_back(count);
        // The hook gets the number of this read, counted from 1, before any byte is handed out.
        if (onRead)
            onRead(static_cast<int>(reads.size()));
        // The limit is tested only between reads. With failAfter 5 and reads of 4 bytes, two reads
        // succeed and the third, at position 8, returns nothing.
        if (m_failAfter >= 0 && m_pos >= m_failAfter)
            return {};
        // Past the end mid gives an empty array, so the end of the data and a failure look the
        // same to the reader.
        const QByteArray out = m_bytes.mid(m_pos, count);
        m_pos += out.size();
        return out;
    }
    void Close() override { closed = true; }

    std::vector<int64_t> reads;
    bool opened = false;
    bool closed = false;
    bool openResult = true;
    std::function<void(int)> onRead;

private:
    QByteArray m_bytes;
    int64_t m_failAfter;
    int64_t m_pos = 0;
};

struct ProgressCall
{
    int64_t total;
    int64_t done;
    bool operator==(const ProgressCall &o) const { return total == o.total && done == o.done; }
};

class RecordingMonitor final : public ZipProgressNotifier
{
public:
    void ZipProgress(ZipEntry *, int64_t total, int64_t done, bool &cancel) override
    {
        calls.push_back({total, done});
        // The call is counted before the test, so numbering starts at 1 and the default 0 matches
        // no call.
        if (abortAtCall == static_cast<int>(calls.size()))
            cancel = true;
    }
    void ZipFileStarting(const platform::FolderItem &, bool &abort) override
    {
        ++starts;
        if (abortAtStart == starts)
            abort = true;
    }
    void ZipFileError(const platform::FolderItem &, int32_t code, const QString &message, bool &stop) override
    {
        errors.push_back(QString::number(code) + ": " + message);
        // Written on each error, so the caller's previous value of stop does not survive.
        stop = stopOnError;
    }
    std::vector<ProgressCall> calls;
    std::vector<QString> errors;
    int abortAtCall = 0;
    int abortAtStart = 0;
    int starts = 0;
    bool stopOnError = false;
};

} // namespace zipwrite
