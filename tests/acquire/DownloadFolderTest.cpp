// The folder a new download takes: the usual name while it is missing or empty, else the first free
// numbered one; what was there before is never touched.
#include <tests/support/TempHome.h>

#include <acquire/DownloadFolder.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

TEST(DownloadFolder, TakesTheUsualNameOnlyWhileItHoldsNothing)
{
    enum class Kind { Folder, Empty, File, Hidden, Link };
    struct Entry
    {
        const char *name;
        Kind kind;
    };
    struct Case
    {
        const char *what;
        std::vector<Entry> present;
        const char *taken;
    };
    const Case cases[] = {
        {"missing", {}, "site"},
        {"empty", {{"site", Kind::Empty}}, "site"},
        {"holds files", {{"site", Kind::Folder}}, "site 2"},
        {"holds a hidden file only", {{"site", Kind::Hidden}}, "site 2"},
        {"numbered ones taken", {{"site", Kind::Folder}, {"site 2", Kind::Folder}, {"site 3", Kind::Folder}}, "site 4"},
        {"an empty numbered one", {{"site", Kind::Folder}, {"site 2", Kind::Empty}}, "site 2"},
        {"a file at the name", {{"site", Kind::File}, {"site 2", Kind::File}}, "site 3"},
        {"a link to an empty folder", {{"site", Kind::Link}}, "site 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QString parent = home.path() + QStringLiteral("/downloads");
        const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
        ASSERT_TRUE(QDir().mkpath(parent));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        for (const Entry &e : c.present) {
            const QString path = parent + u'/' + QString::fromUtf8(e.name);
            QFile file(e.kind == Kind::File ? path
                           : path + (e.kind == Kind::Hidden ? QStringLiteral("/.orvanta-download.part")
                                                            : QStringLiteral("/index.html")));
            if (e.kind == Kind::Link) {
                ASSERT_TRUE(QFile::link(elsewhere, path));
                continue;
            }
            ASSERT_TRUE(QDir().mkpath(e.kind == Kind::File ? parent : path));
            if (e.kind != Kind::Empty) {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("edited");
            }
        }
        const platform::FolderItem taken = DownloadFolder::Take(platform::FolderItem(parent), QStringLiteral("site"));
        ASSERT_FALSE(taken.isNull());
        EXPECT_EQ(taken.NativePath(), parent + u'/' + QString::fromUtf8(c.taken));
        EXPECT_TRUE(QFileInfo(taken.NativePath()).isDir());
        EXPECT_FALSE(QFileInfo(taken.NativePath()).isSymLink());
        EXPECT_TRUE(QDir(taken.NativePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        for (const Entry &e : c.present) {
            if (e.kind == Kind::Folder) {
                QFile kept(parent + u'/' + QString::fromUtf8(e.name) + QStringLiteral("/index.html"));
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), "edited");
            }
        }
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

TEST(DownloadFolder, TwoDownloadsOfOneNameGetTwoFoldersAndANumberAlwaysFits)
{
    TempHome home;
    const platform::FolderItem parent(home.path());
    const platform::FolderItem first = DownloadFolder::Take(parent, QStringLiteral("site"));
    const platform::FolderItem second = DownloadFolder::Take(parent, QStringLiteral("site"));
    EXPECT_EQ(first.Name(), QStringLiteral("site"));
    EXPECT_EQ(second.Name(), QStringLiteral("site 2")) << "the first, empty still, is another download's";
    // Given back unused, an empty folder goes and its name is free again; one with files stays.
    QFile arrived(second.NativePath() + QStringLiteral("/index.html"));
    ASSERT_TRUE(arrived.open(QIODevice::WriteOnly));
    arrived.close();
    DownloadFolder::Release(first);
    DownloadFolder::Release(second);
    EXPECT_FALSE(QFileInfo::exists(first.NativePath()));
    EXPECT_TRUE(QFileInfo::exists(arrived.fileName()));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site")).Name(), QStringLiteral("site"));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site")).Name(), QStringLiteral("site 3"));

    // A name of 255 bytes is cut, at a whole character, for its number.
    const QString longName = QString(127, QChar(0xe9)) + u'x'; // 254 + 1 bytes: the cut falls inside an "é"
    ASSERT_EQ(longName.toUtf8().size(), 255);
    EXPECT_EQ(DownloadFolder::Candidate(longName, 0), longName);
    const QString numbered = DownloadFolder::Candidate(longName, 1);
    EXPECT_EQ(numbered, QString(126, QChar(0xe9)) + QStringLiteral(" 2"));
    EXPECT_LE(numbered.toUtf8().size(), 255);
    EXPECT_FALSE(numbered.contains(QChar::ReplacementCharacter));
    QFile file(home.path() + u'/' + longName + QStringLiteral("/page.html"));
    ASSERT_TRUE(QDir().mkpath(home.path() + u'/' + longName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("page");
    file.close();
    EXPECT_EQ(DownloadFolder::Take(parent, longName).Name(), numbered);

    EXPECT_TRUE(DownloadFolder::Take(platform::FolderItem(home.path() + QStringLiteral("/missing")), QStringLiteral("site")).isNull());
    EXPECT_TRUE(DownloadFolder::Take(parent, QStringLiteral("..")).isNull());
    EXPECT_TRUE(DownloadFolder::Take(parent, QStringLiteral("a/b")).isNull());
}

} // namespace
