#pragma once

#include <QString>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Another account on this machine, for a test of what that account can do to this user's files: a forked
// child of the test that drops to a uid nobody uses, runs a step of the test's (system calls only: the
// child of a threaded program may take no lock), and holds whatever it opened until the object goes.
// Only root can change its uid: otherwise `skipReason()` says why the test cannot run.
class OtherAccount final
{
public:
    // `step` returns 0 when it did what it should, else a code the test reports.
    template <typename Step>
    explicit OtherAccount(Step step)
    {
        if (::geteuid() != 0) {
            m_skipReason = QStringLiteral("a second account needs root to change to, and this test runs as uid %1").arg(::geteuid());
            return;
        }
        const std::optional<uid_t> uid = unusedUid();
        if (!uid) {
            m_skipReason = QStringLiteral("no unused uid was found for a second account");
            return;
        }
        m_uid = *uid;
        int done[2];
        int release[2];
        if (::pipe2(done, O_CLOEXEC) != 0)
            return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(done[0]);
            ::close(done[1]);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(done[0]);
            ::close(release[1]);
            int code = 125;
            if (::setgroups(0, nullptr) == 0 && ::setgid(m_uid) == 0 && ::setuid(m_uid) == 0)
                code = step();
            const unsigned char byte = static_cast<unsigned char>(code);
            (void)!::write(done[1], &byte, 1);
            char ignored;
            while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(done[1]);
        ::close(release[0]);
        m_release = release[1];
        if (m_child < 0) {
            ::close(done[0]);
            return;
        }
        unsigned char byte = 0;
        ssize_t got;
        do
            got = ::read(done[0], &byte, 1);
        while (got < 0 && errno == EINTR);
        ::close(done[0]);
        m_result = got == 1 ? byte : 124;
    }
    ~OtherAccount()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_child > 0) {
            int status = 0;
            while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    OtherAccount(const OtherAccount &) = delete;
    OtherAccount &operator=(const OtherAccount &) = delete;

    // Empty when the account could be had.
    const QString &skipReason() const { return m_skipReason; }
    uid_t uid() const { return m_uid; }
    // The step's code (0: done); 125 the uid could not be taken, 124 the child ended before answering.
    int result() const { return m_result; }

private:
    static std::optional<uid_t> unusedUid()
    {
        for (uid_t candidate = 54321; candidate < 54421; ++candidate)
            if (::getpwuid(candidate) == nullptr)
                return candidate;
        return std::nullopt;
    }

    QString m_skipReason;
    uid_t m_uid = 0;
    pid_t m_child = -1;
    int m_release = -1;
    int m_result = 124;
};
