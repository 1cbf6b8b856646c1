// One copy per user: what a later start hands over arrives whole, and nothing another account or an idle
// connection does stops it.
#include <app/SingleInstance.h>
#include <foundation/Preferences.h>
#include <platform/MainThread.h>
#include <tests/support/OtherAccount.h>
#include <tests/support/TempHome.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 15000)
{
    return platform::waitUntil(done, QDeadlineTimer(ms));
}

// A later start's hand-over, on a thread of its own: the running copy answers from this thread's loop.
bool handOverFrom(SingleInstance &later, const QByteArray &path)
{
    std::atomic<int> outcome{-1};
    std::thread start([&] { outcome = later.HandOver(path, 10000) ? 1 : 0; });
    waitUntil([&] { return outcome >= 0; }, 20000);
    start.join();
    return outcome == 1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// A connection to the socket that sends nothing; -1 while the server's queue is full.
int idleConnection(const QString &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::copy(native.begin(), native.end(), address.sun_path);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool closedByServer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    // Each hand-over the running copy took, in order.
    void listen(SingleInstance &first)
    {
        ASSERT_TRUE(first.isFirst());
        ASSERT_TRUE(first.Listen([this](const QByteArray &path) { m_received << path; }));
    }

    TempHome m_home;
    QList<QByteArray> m_received;
};

TEST_F(SingleInstanceTest, AHandedOverNameArrivesAsItWent)
{
    SingleInstance first;
    listen(first);
    SingleInstance later;
    ASSERT_FALSE(later.isFirst());
    const QList<QByteArray> names = {
        "/home/u/two\nlines.orvp",
        QStringLiteral("/home/u/\u00E9t\u00E9 \u65E5\u672C.orvp").toUtf8(),
        "/home/u/caf\xE9.orvp", // not UTF-8
        QByteArray(),           // nothing to open: bring a window forward
    };
    for (const QByteArray &name : names)
        EXPECT_TRUE(handOverFrom(later, name));
    EXPECT_TRUE(waitUntil([&] { return m_received.size() >= names.size(); }));
    EXPECT_EQ(m_received, names);
}

// Once the running copy quits it takes nothing more: a waiting connection is dropped, and a start made
// meanwhile waits while the quitting copy writes its settings (it keeps the lock until it leaves), then
// finds no copy to hand over to and goes on as the first, holding the lock and reading what was saved.
TEST_F(SingleInstanceTest, AQuittingCopyTakesNoHandOverAndALaterStartBecomesTheFirstOnceItsSettingsAreSaved)
{
    const QString socket = SingleInstance::ServerName();
    Preferences::Reset();
    ASSERT_TRUE(Preferences::Load());
    SingleInstance first;
    listen(first);
    SingleInstance later; // started before the quit
    ASSERT_FALSE(later.isFirst());
    const int idle = idleConnection(socket);
    ASSERT_GE(idle, 0);
    first.StopListening();
    EXPECT_FALSE(first.isListening());
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_TRUE(waitUntil([&] { return closedByServer(idle); }));
    ::close(idle);

    std::atomic<int> outcome{-1};
    std::thread start([&] { outcome = later.HandOver("/home/u/late.orvp", 10000) ? 1 : 0; });
    // The quitting copy's save, held as long as this wait: the later start must not run meanwhile.
    EXPECT_FALSE(waitUntil([&] { return outcome >= 0; }, 600)) << "a later start ran before the settings were saved";
    Preferences::setStringValue(QStringLiteral("Saved_At_Quit"), QStringLiteral("kept"));
    ASSERT_TRUE(Preferences::Save());
    first.Leave();
    EXPECT_TRUE(waitUntil([&] { return outcome >= 0; }, 20000));
    start.join();
    EXPECT_EQ(outcome, 0) << "nothing is handed to a copy that has quit";
    EXPECT_TRUE(later.isFirst()) << "it goes on as the first";
    Preferences::Reset();
    ASSERT_TRUE(Preferences::Load());
    EXPECT_EQ(Preferences::StringValue(QStringLiteral("Saved_At_Quit"), QString()), QStringLiteral("kept"))
        << "the new first reads the settings the quitting copy saved";
    Preferences::Reset();
    SingleInstance another;
    EXPECT_FALSE(another.isFirst()) << "the new first holds the lock";
    EXPECT_TRUE(m_received.isEmpty());
}

// A quitting copy's save may take longer than a start waits for a copy that is still starting: the later
// start keeps waiting while the copy quits (and says that it waits), then runs as the first and reads what
// was saved. When the copy has not left within the bound, the start gives up and knows that it is quitting.
TEST_F(SingleInstanceTest, ALaterStartWaitsOutASlowQuitAndKnowsWhenItGivesUp)
{
    const struct
    {
        const char *what;
        bool leaves;
    } cases[] = {{"the copy leaves", true}, {"the copy is still quitting at the bound", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Preferences::Reset();
        ASSERT_TRUE(Preferences::Load());
        auto first = std::make_unique<SingleInstance>();
        listen(*first);
        SingleInstance later;
        ASSERT_FALSE(later.isFirst());
        first->StopListening();

        std::atomic<int> outcome{-1};
        std::atomic<qint64> toldAt{-1};
        std::thread start([&] {
            const auto waiting = [&toldAt](qint64 waitedMs) { toldAt = waitedMs; };
            outcome = later.HandOver("/home/u/late.orvp", 200, waiting, 3000) ? 1 : 0;
        });
        EXPECT_FALSE(waitUntil([&] { return outcome >= 0; }, 1000)) << "gave up while the copy was still saving";
        EXPECT_GE(toldAt, 0) << "the wait is not told";
        if (c.leaves) {
            Preferences::setStringValue(QStringLiteral("Saved_At_Quit"), QStringLiteral("slowly"));
            ASSERT_TRUE(Preferences::Save());
            first->Leave();
        }
        EXPECT_TRUE(waitUntil([&] { return outcome >= 0; }, 20000));
        start.join();
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(later.isFirst(), c.leaves);
        EXPECT_EQ(later.otherIsQuitting(), !c.leaves);
        if (c.leaves) {
            Preferences::Reset();
            ASSERT_TRUE(Preferences::Load());
            EXPECT_EQ(Preferences::StringValue(QStringLiteral("Saved_At_Quit"), QString()), QStringLiteral("slowly"));
        }
        Preferences::Reset();
    }
}

// A request whose count is no plain number within the bound is dropped unanswered: a count of more
// digits than a number holds must not read as 0 and hand over an empty path.
TEST_F(SingleInstanceTest, ABadCountIsDropped)
{
    SingleInstance first;
    listen(first);
    const QString socket = SingleInstance::ServerName();
    for (const char *request : {"99999999999999999999\n", "18446744073709551617\n", "65537\n", "+0\n", "-0\n"}) {
        SCOPED_TRACE(request);
        const int fd = idleConnection(socket);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, request, std::strlen(request), MSG_NOSIGNAL), ssize_t(std::strlen(request)));
        EXPECT_TRUE(waitUntil([&] { return closedByServer(fd); }));
        ::close(fd);
    }
    // Whatever came of them has come before a hand-over that follows.
    SingleInstance later;
    EXPECT_TRUE(handOverFrom(later, "/p/site.orvp"));
    EXPECT_TRUE(waitUntil([&] { return !m_received.isEmpty(); }));
    EXPECT_EQ(m_received, QList<QByteArray>{"/p/site.orvp"});
}

// A link planted where the lock goes is not followed, and no file is made where it points.
TEST_F(SingleInstanceTest, ALinkAtTheLockIsNotFollowed)
{
    const QString victim = m_home.path() + QStringLiteral("/victim");
    ASSERT_TRUE(QFile::link(victim, m_home.runtimePath() + QStringLiteral("/orvanta.socket.lock")));
    {
        SingleInstance start;
        EXPECT_TRUE(start.isFirst()); // runs by itself, without waiting for anybody
    }
    EXPECT_FALSE(QFileInfo::exists(victim));

    // Without a runtime folder: links at the names in the shared temporary folder.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = m_home.path() + QStringLiteral("/tmp");
    const QString uid = QString::number(::getuid());
    const QString planted = m_home.path() + QStringLiteral("/planted");
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(QFile::link(planted, tmp + QStringLiteral("/orvanta-") + uid));
    ASSERT_TRUE(QFile::link(victim, tmp + QStringLiteral("/orvanta-") + uid + QStringLiteral(".socket.lock")));
    SingleInstance first;
    listen(first);
    SingleInstance later;
    EXPECT_FALSE(later.isFirst());
    EXPECT_TRUE(handOverFrom(later, "/p/site.orvp"));
    EXPECT_TRUE(waitUntil([&] { return m_received.size() == 1; }));
    EXPECT_EQ(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFileInfo::exists(victim));
}

// Without a runtime folder, another account got to the shared temporary folder first: its lock files
// (held) and its sockets, at every name a copy of this user's could look for.
TEST_F(SingleInstanceTest, AnotherAccountsLockAndSocketAreNeverMet)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = m_home.path() + QStringLiteral("/tmp");
    ::chmod(QFile::encodeName(m_home.path()).constData(), 0755);
    ::chmod(QFile::encodeName(tmp).constData(), 01777);
    const QByteArray base = QFile::encodeName(tmp + QStringLiteral("/orvanta-") + QString::number(::getuid()));
    const QByteArray folder = base;
    const QByteArray locks[] = {base + ".socket.lock", base + "/orvanta.socket.lock"};
    const QByteArray sockets[] = {base + ".socket", base + "/orvanta.socket"};
    const OtherAccount other([&] {
        if (::mkdir(folder.constData(), 0700) != 0)
            return 1;
        for (const QByteArray &lock : locks) {
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                return 2;
        }
        for (const QByteArray &socket : sockets) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::copy(socket.begin(), socket.end(), address.sun_path);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
                return 3;
        }
        return 0;
    });
    if (!other.skipReason().isEmpty())
        GTEST_SKIP() << other.skipReason().toStdString();
    ASSERT_EQ(other.result(), 0);

    SingleInstance first;
    listen(first);
    SingleInstance later;
    EXPECT_FALSE(later.isFirst());
    EXPECT_TRUE(handOverFrom(later, "/p/site.orvp"));
    EXPECT_TRUE(waitUntil([&] { return m_received == QList<QByteArray>{"/p/site.orvp"}; }));
}

// Connections of the user's own that send nothing are dropped after a few seconds, and only a few are
// kept meanwhile; a real hand-over still gets through.
TEST_F(SingleInstanceTest, IdleConnectionsAreDroppedAndBounded)
{
    SingleInstance first;
    listen(first);
    const int before = openDescriptors();
    std::vector<int> idle;
    const QString socket = SingleInstance::ServerName();
    while (idle.size() < 300) {
        int fd = -1;
        // A full queue empties as the running copy takes connections from it.
        ASSERT_TRUE(waitUntil([&] { return (fd = idleConnection(socket)) >= 0; }));
        idle.push_back(fd);
    }
    const auto dropped = [&] { return int(std::count_if(idle.begin(), idle.end(), closedByServer)); };
    ASSERT_TRUE(waitUntil([&] { return dropped() >= 250; })) << dropped() << " of 300 dropped";
    EXPECT_LT(openDescriptors() - before - int(idle.size()), 40) << "descriptors the running copy keeps";

    SingleInstance later;
    EXPECT_TRUE(handOverFrom(later, "/p/site.orvp"));
    EXPECT_TRUE(waitUntil([&] { return m_received.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return dropped() == 300; })) << dropped() << " of 300 dropped in time";
    for (const int fd : idle)
        ::close(fd);
}

} // namespace
