// One writer per project: a project open in one process is refused by another, with a message naming it.
#include "LocalFixture.h"

#include <db/ProjectFileCheck.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr char kHoldVariable[] = "ORVANTA_TEST_HOLD_PROJECT";

class ProjectLock : public LocalFixture
{
};

// Run by the test below in a copy of this program: opens the project named in the variable, says
// "open" and keeps it open until its input closes.
TEST_F(ProjectLock, HolderInAnotherProcess)
{
    const QString held = qEnvironmentVariable(kHoldVariable);
    if (held.isEmpty())
        GTEST_SKIP() << "runs only as the other process of AProjectOpenInAnotherProcessIsRefusedWithItsName";
    platform::ScriptedDialogs dialogs;
    ASSERT_TRUE(project.OpenDB(platform::FolderItem(held)));
    ASSERT_TRUE(finishLoad());
    std::fputs("\nopen\n", stdout);
    std::fflush(stdout);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    project.CloseDB();
}

TEST_F(ProjectLock, AProjectOpenInAnotherProcessIsRefusedWithItsName)
{
    writeFile(QStringLiteral("index.html"), page("Home"));
    makeProject(siteFolder());
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHoldVariable), projectFile().NativePath());
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProjectLock.HolderInAnotherProcess")});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray said;
    while (!said.contains("\nopen\n") && other.waitForReadyRead(60000))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.contains("\nopen\n")) << said.constData();

    {
        platform::ScriptedDialogs user;
        EXPECT_FALSE(project.OpenDB(projectFile()));
        ASSERT_EQ(user.count(), 1);
        EXPECT_EQ(user.last().message, ProjectFileCheck::Headline());
        EXPECT_EQ(user.last().explanation, ProjectFileCheck::Explanation(ProjectFileCheck::Problem::InUse, projectFile().NativePath()));
        EXPECT_FALSE(project.isDBOpened(projectFile()));
        EXPECT_FALSE(window.load);
    }

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAll().constData();
    // Closed there, it opens here; and while it is open here, a second opening in this process is refused too.
    ASSERT_TRUE(openAndLoad());
    FakeWindow secondWindow;
    LocalProject second(secondWindow);
    secondWindow.project = &second;
    platform::ScriptedDialogs user;
    EXPECT_FALSE(second.OpenDB(projectFile()));
    EXPECT_EQ(user.count(), 1);
    project.CloseDB();
    EXPECT_TRUE(second.OpenDB(projectFile()));
}

// Each file that cannot be opened is told by its cause, in one message, and opens nothing.
TEST_F(ProjectLock, AFileThatCannotBeOpenedIsToldByItsCauseOnce)
{
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.orvp"));
    {
        QFile bytes(damaged);
        ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
        bytes.write(QByteArray("no database here ").repeated(100));
    }
    const QString empty = m_dir.filePath(QStringLiteral("empty.orvp"));
    QFile(empty).open(QIODevice::WriteOnly);
    const struct
    {
        QString path;
        ProjectFileCheck::Problem problem;
    } cases[] = {{damaged, ProjectFileCheck::Problem::Damaged}, {empty, ProjectFileCheck::Problem::Incomplete}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        platform::ScriptedDialogs user;
        EXPECT_FALSE(project.OpenDB(platform::FolderItem(c.path)));
        ASSERT_EQ(user.count(), 1);
        EXPECT_EQ(user.last().explanation, ProjectFileCheck::Explanation(c.problem, c.path));
        EXPECT_FALSE(window.load);
    }
    EXPECT_EQ(QFileInfo(empty).size(), 0); // told, not mended or written
}

} // namespace
