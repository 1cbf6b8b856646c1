/*
 * Writes a text record of a fatal signal into a file opened in advance, and hands such records
 * back to a later run. Install opens the file, sets the debug-log listener and only then the
 * signal actions, so the handler has its descriptor from the start. While the program runs,
 * mirrorEntry copies log entries into fixed buffers, which the handler reads once a signal
 * arrives. s_fd marks the installed state for Install, Uninstall and the handler alike.
 */
#include "CrashSignals.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/SpecialFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace CrashSignals {

namespace {

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The debug log's newest entries, copied as they are logged (under the log's lock), read by the handler
// without any lock: a crash during a copy can at worst show that one entry cut short.
constexpr int kMirrorEntries = 40;
constexpr int kMirrorEntryBytes = 400;
char s_mirror[kMirrorEntries][kMirrorEntryBytes];
int s_mirrorLength[kMirrorEntries];
// Counts the entries mirrored so far, not those still held; the next slot is this count modulo 40,
// so the oldest entry is overwritten first.
std::atomic<unsigned> s_mirrorCount{0};

int s_fd = -1;
char s_path[PATH_MAX];
// The handler runs on its own stack, so a stack overflow is recorded too.
alignas(16) char s_altStack[64 * 1024];
struct sigaction s_previous[kSignals.size()];

void mirrorEntry(const char *utf8, int length)
{
    const unsigned slot = s_mirrorCount.load(std::memory_order_relaxed) % kMirrorEntries;
    const int n = std::min(length, kMirrorEntryBytes);
    std::memcpy(s_mirror[slot], utf8, static_cast<size_t>(n));
    s_mirrorLength[slot] = n;
    // The count goes up after the text and its length are stored; the release pairs with the
    // handler's acquire load, so a handler that sees the new count also sees the entry's bytes.
    s_mirrorCount.store(s_mirrorCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// write may take only part of the bytes, so the loop moves on by what was taken. An interrupted
// call is tried again; another failure or a zero result gives up the rest.
void put(const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(s_fd, text, length);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void put(const char *text)
{
    put(text, std::strlen(text));
}

// Builds the digits backwards in a stack buffer, since printf-style formatting is not
// async-signal-safe: 11 puts a '1' at index 15 and at 14, then writes two bytes from 14.
void putNumber(int value)
{
    char digits[16];
    int i = sizeof digits;
    unsigned v = value < 0 ? unsigned(-value) : unsigned(value);
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && i > 1);
    if (value < 0)
        digits[--i] = '-';
    put(digits + i, sizeof digits - size_t(i));
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

const char *signalMeaning(int sig)
{
    switch (sig) {
    case SIGSEGV: return "Segmentation fault: an invalid memory access";
    case SIGBUS: return "Bus error: an invalid memory access";
    case SIGFPE: return "Arithmetic exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    default: return "Fatal signal";
    }
}

// The same layout as an exception's crash text, so the reporter shows both alike.
void handler(int sig, siginfo_t *, void *)
{
    if (s_fd >= 0) {
        put("Error Type: ");
        put(signalName(sig));
        put("\n\n-------\n");
        void *frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, s_fd);
        put("\nError Message: ");
        put(signalMeaning(sig));
        put("\nError Number: ");
        putNumber(sig);
        put("\n\n-------\nDebug Log\n\n");
        const unsigned total = s_mirrorCount.load(std::memory_order_acquire);
        const unsigned kept = std::min<unsigned>(total, kMirrorEntries);
        for (unsigned i = 0; i < kept; ++i) { // newest first, as the log lists them
            // With 43 entries logged, 40 are kept: i = 0 reads slot 42 % 40 = 2, the newest, and i
            // = 39 reads slot 3, the oldest.
            const unsigned slot = (total - 1 - i) % kMirrorEntries;
            if (i > 0)
                put("\n");
            put(s_mirror[slot], size_t(s_mirrorLength[slot]));
        }
        fsync(s_fd);
    }
    // The default action must be back before raise, so that the process ends by this signal and
    // its parent sees that in the exit status.
    signal(sig, SIG_DFL);
    raise(sig); // SA_NODEFER: delivered at once, with the default action
}

bool processRunning(pid_t pid)
{
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // may not be signalled. Zero and negative numbers would address process groups, hence the
    // first test.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace

bool Install(const QString &folder)
{
    if (s_fd >= 0)
        return true;
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/crash-") + QString::number(getpid())
                                              + QStringLiteral(".log"));
    if (path.size() >= PATH_MAX)
        return false;
    s_fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (s_fd < 0)
        return false;
    std::memcpy(s_path, path.constData(), size_t(path.size()) + 1);
    // backtrace loads its unwinder on first use; do that now, not inside the handler.
    void *warm[2];
    backtrace(warm, 2);
    RuntimeExceptionPlus::setDebugLogListener(&mirrorEntry);

    stack_t alt{};
    alt.ss_sp = s_altStack;
    alt.ss_size = sizeof s_altStack;
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &handler;
    // SA_ONSTACK selects the stack set above. SA_RESETHAND drops the handler on entry, so the same
    // signal raised again inside it ends the process instead of looping.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &s_previous[i]);
    return true;
}

void Uninstall()
{
    if (s_fd < 0)
        return;
    // The old actions return before the descriptor is closed, so none of these signals can reach
    // the handler with a closed file.
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &s_previous[i], nullptr);
    RuntimeExceptionPlus::setDebugLogListener(nullptr);
    close(s_fd);
    s_fd = -1;
    unlink(s_path);
}

QStringList TakePendingRecords(const QString &folder)
{
    QStringList records;
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("crash-*.log")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : files) {
        bool ok = false;
        // "crash-1234.log" has the base name "crash-1234"; the six characters of "crash-" are
        // skipped and 1234 is the process number. A name without a number is passed over.
        const pid_t pid = pid_t(info.completeBaseName().mid(6).toLongLong(&ok));
        if (!ok || pid == getpid())
            continue;
        // An empty file holds no crash: it is either the open record of a running process or the
        // remains of one that has ended.
        if (info.size() == 0) {
            if (!processRunning(pid))
                QFile::remove(info.filePath());
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        records.append(QString::fromUtf8(file.readAll()));
        file.close();
        QFile::remove(info.filePath());
    }
    return records;
}

QString DefaultFolder()
{
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    return support.isNull() ? QString() : support.Child(QStringLiteral("Orvanta")).NativePath();
}

} // namespace CrashSignals
