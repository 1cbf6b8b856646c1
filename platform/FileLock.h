#pragma once

#include <QString>

namespace platform {

// An advisory lock on an existing file, held while the object lives: a second holder, in another process
// or through another object of this one, is refused at once. For "one program per project".
//
// The lock is a write lock (an open-file-description lock, fcntl) on one byte far past the range SQLite
// locks, so SQLite's own POSIX byte-range locks neither see it nor are disturbed. A write lock needs a
// descriptor open for writing: an account that may only read the file cannot hold it (flock would let
// any reader take it and shut the owner out).
//
// POSIX locks of a process go when it closes any descriptor of the file, so the descriptor is never
// closed: on release the lock is dropped and the descriptor kept for the next lock of the same file.
// Movable, not copyable. Main thread.
class FileLock final
{
public:
    enum class Result { Held, HeldElsewhere, Failed };

    FileLock() = default;
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    Result result() const { return m_result; }
    bool held() const { return m_result == Result::Held; }
    // errno of a failed open or lock (Failed), else 0.
    int error() const { return m_error; }
    void release();
    // For a file about to be removed that no database connection of this process has open: unlocks and
    // closes the descriptor, so the removed file's space is freed now rather than when the process ends.
    void discard();

    // Whether another holder has the file locked now, without keeping a lock.
    static bool HeldElsewhere(const QString &path);
    // Takes the same lock on a descriptor the caller opened for writing, until that descriptor is closed
    // (for a file about to be removed, whose descriptor the caller closes itself). Held, HeldElsewhere,
    // or Failed (errno set).
    static Result LockDescriptor(int fd);

private:
    int m_fd = -1;
    Result m_result = Result::Failed;
    int m_error = 0;
};

} // namespace platform
