// A new project file is whole or absent; a file that cannot be opened says why.
#include "DbTestFixture.h"
#include "FaultyVfs.h"

#include <db/DBAnalyze.h>
#include <db/ProjectFileCheck.h>
#include <platform/FileLock.h>
#include <tests/support/SmallDisk.h>
#include <tests/support/Unprivileged.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ProjectFileCheck::Problem;

class ProjectCreation : public DbTestFixture
{
protected:
    QStringList entries(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A complete project "site.orvp" with a domain, closed.
    void makeProject(const QString &name = QStringLiteral("site.orvp")) const
    {
        DBAnalyze db;
        db.SetDomainName(QStringLiteral("example.com"));
        db.NewDB(name, folder());
        ASSERT_EQ(db.LastErrorCode(), 0);
    }
};

// Every write of the creation failing in turn: no file under the name, nothing hidden left beside it,
// one message naming the cause; once no write fails, the file is whole.
TEST_F(ProjectCreation, AFailedWriteAtAnyStepLeavesNoFile)
{
    int failedAt = 0;
    for (;; ++failedAt) {
        SCOPED_TRACE(failedAt);
        m_asked.clear();
        bool created = false;
        {
            FaultyVfs vfs; // outlives the connection
            vfs.failWrites(-1, failedAt);
            DBAnalyze db;
            db.SetDomainName(QStringLiteral("example.com"));
            db.NewDB(QStringLiteral("site.orvp"), folder());
            created = db.LastErrorCode() == 0;
            if (!created) {
                EXPECT_FALSE(db.CreationFailure().isEmpty());
                EXPECT_EQ(entries(m_dir.path()), QStringList());
                ASSERT_EQ(m_asked.size(), 1u);
                EXPECT_TRUE(m_asked[0].message.startsWith(cDB::kCouldNotCreateDatabaseFile()));
            }
            db.setPreventDBWriting(true);
        }
        if (created)
            break;
        ASSERT_LT(failedAt, 10000) << "the creation never got through";
    }
    EXPECT_GT(failedAt, 10); // the faults met the creation at many points
    EXPECT_EQ(entries(m_dir.path()), QStringList{"site.orvp"});
    EXPECT_EQ(ProjectFileCheck::Check(platform::FolderItem(path(QStringLiteral("site.orvp")))), Problem::None);
    EXPECT_EQ(committedValue(QStringLiteral("site.orvp"), QStringLiteral("SELECT keyvalue FROM options WHERE key='domain'")).toString(),
              QStringLiteral("example.com"));
}

// The program killed at each write of the creation in turn: the name holds nothing or a whole project,
// and what is left beside it is hidden, so no listing shows it.
TEST_F(ProjectCreation, AKillAtAnyStepLeavesNoHalfMadeProject)
{
    const QString file = path(QStringLiteral("site.orvp"));
    for (int killedAt = 0;; ++killedAt) {
        SCOPED_TRACE(killedAt);
        for (const QString &name : entries(m_dir.path()))
            QFile::remove(path(name));
        const pid_t child = ::fork();
        if (child == 0) {
            FaultyVfs vfs;
            vfs.exitAtWrite(killedAt);
            DBAnalyze db;
            db.setInHibitMsgBox(true);
            db.NewDB(QStringLiteral("site.orvp"), folder());
            db.setPreventDBWriting(true);
            db.CloseDB();
            ::_exit(db.LastErrorCode() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (QFile::exists(file)) {
            EXPECT_EQ(ProjectFileCheck::Check(platform::FolderItem(file)), Problem::None);
        }
        for (const QString &name : entries(m_dir.path()))
            EXPECT_TRUE(name == QLatin1String("site.orvp") || name.startsWith(u'.')) << name.toStdString();
        if (WEXITSTATUS(status) != 9) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_GT(killedAt, 10);
            break;
        }
        ASSERT_LT(killedAt, 10000);
    }
}

// What killed creations left is removed by the next creation in the folder: only old hidden databases of
// the exact hidden name, the user's own, that no creation under way holds. A file the user named alike,
// one that is no database, another account's, or a link to a database elsewhere stays.
TEST_F(ProjectCreation, TheNextCreationSweepsWhatEndedCreationsLeft)
{
    QByteArray database("SQLite format 3");
    database.append('\0').append(QByteArray(84, '\x01'));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("kept.orvp"));
    {
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(database);
    }
    const bool root = ::geteuid() == 0; // only root can give a file to another account
    const struct
    {
        const char *name;
        QByteArray content;
        bool old;
        bool swept;
    } files[] = {
        {".orvanta-new-old", database, true, true},
        {".orvanta-new-old-journal", "journal", true, true},
        {".orvanta-new-held", database, true, false},
        {".orvanta-new-young", database, false, false},
        {".other.orvp.orvanta-x1", "left over", true, false},
        {".orvanta-new-ideas.txt", database, true, false},
        {".orvanta-new-notes", "some notes", true, false},
        {".orvanta-new-theirs", database, true, !root},
        {".orvanta-new-link", {}, true, false},
    };
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    QStringList left{"site.orvp"};
    for (const auto &f : files) {
        const QString name = QString::fromLatin1(f.name);
        if (name.endsWith(QLatin1String("-link"))) {
            ASSERT_TRUE(QFile::link(target, path(name)));
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
        } else {
            writeTextFile(name, f.content);
            if (f.old) {
                QFile file(path(name));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
            }
        }
        if (name.endsWith(QLatin1String("-theirs")) && root) {
            ASSERT_EQ(::chown(QFile::encodeName(path(name)).constData(), 54321, 54321), 0);
        }
        if (!f.swept)
            left << name;
    }
    const platform::FileLock underWay(path(QStringLiteral(".orvanta-new-held")));
    ASSERT_TRUE(underWay.held());
    makeProject();
    left.sort();
    EXPECT_EQ(entries(m_dir.path()), left);
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(ProjectCreation, AFullDiskLeavesNoFileAndSaysSo)
{
    SmallDisk disk(48 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    DBAnalyze db;
    db.SetDomainName(QStringLiteral("example.com"));
    db.NewDB(QStringLiteral("site.orvp"), platform::FolderItem(disk.path()));
    EXPECT_NE(db.LastErrorCode(), 0);
    EXPECT_TRUE(db.CreationFailure().contains(QStringLiteral("full"))) << db.CreationFailure().toStdString();
    EXPECT_EQ(entries(disk.path()), QStringList());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].explanation.contains(db.CreationFailure()));
    db.setPreventDBWriting(true);
}

TEST_F(ProjectCreation, EachProblemOfAFileIsToldApart)
{
    makeProject();
    // What an older version left when it was ended while creating: the tables but not the options.
    makeProject(QStringLiteral("half.orvp"));
    {
        platform::SQLiteDatabase direct;
        direct.SetDatabaseFile(path(QStringLiteral("half.orvp")));
        ASSERT_TRUE(direct.Connect());
        ASSERT_TRUE(direct.SQLExecute(QStringLiteral("DROP TABLE options")));
        ASSERT_TRUE(direct.Commit());
    }
    makeProject(QStringLiteral("fewer.orvp"));
    {
        platform::SQLiteDatabase direct;
        direct.SetDatabaseFile(path(QStringLiteral("fewer.orvp")));
        ASSERT_TRUE(direct.Connect());
        ASSERT_TRUE(direct.SQLExecute(QStringLiteral("DROP TABLE ") + DBAnalyze::TableNames().constLast()));
        ASSERT_TRUE(direct.Commit());
    }
    writeTextFile(QStringLiteral("empty.orvp"), {});
    writeTextFile(QStringLiteral("text.orvp"), QByteArray("not a database at all, just some text").repeated(40));
    QByteArray header("SQLite format 3");
    header.append('\0');
    writeTextFile(QStringLiteral("cut.orvp"), header + QByteArray(4096, '\xff'));
    QDir().mkpath(path(QStringLiteral("folder.orvp")));
    makeProject(QStringLiteral("open.orvp"));
    const platform::FileLock elsewhere(path(QStringLiteral("open.orvp")));
    ASSERT_TRUE(elsewhere.held());

    const struct
    {
        const char *name;
        Problem problem;
    } cases[] = {
        {"site.orvp", Problem::None},         {"half.orvp", Problem::Incomplete}, {"fewer.orvp", Problem::Incomplete},
        {"empty.orvp", Problem::Incomplete},  {"text.orvp", Problem::Damaged},    {"cut.orvp", Problem::Damaged},
        {"folder.orvp", Problem::NotAFile},   {"gone.orvp", Problem::Missing},    {"open.orvp", Problem::InUse},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        EXPECT_EQ(ProjectFileCheck::Check(platform::FolderItem(file)), c.problem);
        if (c.problem != Problem::None) {
            EXPECT_TRUE(ProjectFileCheck::Explanation(c.problem, file).contains(file));
        }
    }
    // A lock is not only another copy's: any program, under any account that may write the file.
    EXPECT_TRUE(ProjectFileCheck::Explanation(Problem::InUse, path(QStringLiteral("open.orvp"))).contains(QStringLiteral("another account")));
    // The check changes nothing: the half-made file is still what it was.
    EXPECT_EQ(ProjectFileCheck::Check(platform::FolderItem(path(QStringLiteral("half.orvp")))), Problem::Incomplete);
    QStringList texts;
    for (Problem p : {Problem::Missing, Problem::NotAFile, Problem::Unreadable, Problem::ReadOnlyFile, Problem::ReadOnlyFolder,
                      Problem::InUse, Problem::Damaged, Problem::Incomplete})
        texts << ProjectFileCheck::Explanation(p, QStringLiteral("/p/x.orvp"));
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), 8);
}

// File permissions bind only a user who is not root.
TEST_F(ProjectCreation, PermissionProblemsAreNamed)
{
    if (!runHereUnprivileged())
        return;
    makeProject();
    makeProject(QStringLiteral("readonly.orvp"));
    makeProject(QStringLiteral("unreadable.orvp"));
    QFile::setPermissions(path(QStringLiteral("readonly.orvp")), QFileDevice::ReadOwner);
    QFile::setPermissions(path(QStringLiteral("unreadable.orvp")), QFileDevice::WriteOwner);
    QDir().mkpath(path(QStringLiteral("shut")));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("site.orvp")), path(QStringLiteral("shut/site.orvp"))));
    QFile::setPermissions(path(QStringLiteral("shut")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const struct
    {
        const char *name;
        Problem problem;
    } cases[] = {
        {"site.orvp", Problem::None},
        {"readonly.orvp", Problem::ReadOnlyFile},
        {"unreadable.orvp", Problem::Unreadable},
        {"shut/site.orvp", Problem::ReadOnlyFolder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectFileCheck::Check(platform::FolderItem(path(QString::fromLatin1(c.name)))), c.problem);
    }
    QFile::setPermissions(path(QStringLiteral("shut")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
