// One writer per spy project: the spy window of a project open in one process is refused in another,
// and a project that cannot be worked on is told by its cause.
#include "../SpyProject.h"

#include <db/ProjectFileCheck.h>
#include <platform/FileLock.h>
#include <spy/windowui/WNDSEOSpy.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr char kHoldVariable[] = "ORVANTA_TEST_HOLD_SPY_PROJECT";

class SpyWindowLock : public SpyProject
{
protected:
    void SetUp() override
    {
        SpyProject::SetUp();
        m_path = m_db->DataBaseFile().NativePath();
        m_shared = std::shared_ptr<DBAnalyze>(std::move(m_db));
    }
    void TearDown() override
    {
        m_window.reset();
        m_shared.reset();
        SpyProject::TearDown();
    }

    void expectToldOnce(ProjectFileCheck::Problem problem, const QString &path)
    {
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked.back().message, ProjectFileCheck::Headline());
        EXPECT_EQ(m_asked.back().explanation, ProjectFileCheck::Explanation(problem, path));
        EXPECT_TRUE(WNDSEOSpy::openWindows().isEmpty());
    }

    QString m_path;
    std::shared_ptr<DBAnalyze> m_shared;
    std::unique_ptr<WNDSEOSpy> m_window;
};

// Run by the test below in a copy of this program: opens the spy window of the project named in the
// variable, says "open" and keeps it open until its input closes.
TEST_F(SpyWindowLock, HolderInAnotherProcess)
{
    const QString held = qEnvironmentVariable(kHoldVariable);
    if (held.isEmpty())
        GTEST_SKIP() << "runs only as the other process of AProjectOpenInAnotherProcessIsRefusedWithItsName";
    auto db = std::make_shared<DBAnalyze>();
    db->NewDB(platform::FolderItem(held));
    ASSERT_EQ(db->LastErrorCode(), 0);
    m_window.reset(WNDSEOSpy::OpenProject(db));
    ASSERT_NE(m_window, nullptr);
    std::fputs("\nopen\n", stdout);
    std::fflush(stdout);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

TEST_F(SpyWindowLock, AProjectOpenInAnotherProcessIsRefusedWithItsName)
{
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHoldVariable), m_path);
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SpyWindowLock.HolderInAnotherProcess")});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray said;
    while (!said.contains("\nopen\n") && other.waitForReadyRead(60000))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.contains("\nopen\n")) << said.constData();

    m_asked.clear();
    EXPECT_EQ(WNDSEOSpy::OpenProject(m_shared), nullptr);
    expectToldOnce(ProjectFileCheck::Problem::InUse, m_path);

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAll().constData();
    // Closed there, it opens here, and the window holds the lock until it goes.
    m_asked.clear();
    m_window.reset(WNDSEOSpy::OpenProject(m_shared));
    ASSERT_NE(m_window, nullptr);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(platform::FileLock::HeldElsewhere(m_path));
    EXPECT_EQ(WNDSEOSpy::OpenProject(m_shared), m_window.get()); // brought to the front, not refused
    EXPECT_TRUE(m_asked.empty());
    // Closed, it lets the project go at once, though the window itself goes later.
    m_window->close();
    EXPECT_FALSE(platform::FileLock::HeldElsewhere(m_path));
    const std::unique_ptr<WNDSEOSpy> again(WNDSEOSpy::OpenProject(m_shared));
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, m_window);
    EXPECT_TRUE(m_asked.empty());
}

// A project file spoilt after the chooser opened it is told by its cause, once, and gets no window.
TEST_F(SpyWindowLock, AFileThatCannotBeWorkedOnIsToldByItsCause)
{
    const struct
    {
        const char *name;
        ProjectFileCheck::Problem problem;
        void (*spoil)(DBAnalyze &db, const QString &path);
    } cases[] = {
        {"damaged", ProjectFileCheck::Problem::Damaged,
         [](DBAnalyze &, const QString &path) {
             QFile bytes(path);
             ASSERT_TRUE(bytes.open(QIODevice::WriteOnly | QIODevice::Truncate));
             bytes.write(QByteArray("no database here ").repeated(100));
         }},
        {"incomplete", ProjectFileCheck::Problem::Incomplete,
         [](DBAnalyze &db, const QString &) {
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("DROP TABLE options")));
             db.CommitDB();
         }},
        {"missing", ProjectFileCheck::Problem::Missing,
         [](DBAnalyze &, const QString &path) { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".orvp");
        auto db = std::make_shared<DBAnalyze>();
        db->NewDB(name, platform::FolderItem(m_dir.path()));
        ASSERT_EQ(db->LastErrorCode(), 0);
        const QString path = db->DataBaseFile().NativePath();
        c.spoil(*db, path);
        m_asked.clear();
        EXPECT_EQ(WNDSEOSpy::OpenProject(db), nullptr);
        expectToldOnce(c.problem, path);
    }
}

} // namespace
