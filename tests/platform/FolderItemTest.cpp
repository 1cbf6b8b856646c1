#include <platform/FolderItem.h>
#include <platform/RuntimeException.h>
#include <platform/SpecialFolder.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <vector>

#include <unistd.h>

using platform::FolderItem;

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Points HOME and the XDG folders into a temporary folder for one test, so nothing touches the real home.
class TempHome
{
public:
    TempHome()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    }
    ~TempHome()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

class FolderItemTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = FolderItem(m_dir.path());
        QDir(m_dir.path()).mkpath(QStringLiteral("site/pages"));
        writeFile(m_dir.path() + QStringLiteral("/site/index.html"), "<html></html>");
        writeFile(m_dir.path() + QStringLiteral("/site/.htaccess"));
        writeFile(m_dir.path() + QStringLiteral("/site/B.txt"));
        writeFile(m_dir.path() + QStringLiteral("/site/a.txt"));
        ASSERT_EQ(::symlink("pages", QFile::encodeName(m_dir.path() + QStringLiteral("/site/link")).constData()), 0);
        ASSERT_EQ(::symlink("missing", QFile::encodeName(m_dir.path() + QStringLiteral("/site/dangling")).constData()), 0);
        site = root.Child(QStringLiteral("site"));
    }

    QTemporaryDir m_dir;
    FolderItem root;
    FolderItem site;
};

TEST_F(FolderItemTree, ReportsKindVisibilityAndAliases)
{
    struct Row
    {
        const char *name;
        bool exists, folder, visible, alias;
    };
    const Row rows[] = {
        {"index.html", true, false, true, false},
        {".htaccess", true, false, false, false},
        {"pages", true, true, true, false},
        {"link", true, true, true, true},       // a link to a folder is a folder, and an alias
        {"dangling", true, false, true, true},  // the link itself exists even though its target does not
        {"nothing", false, false, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const FolderItem item = site.Child(QString::fromLatin1(row.name));
        EXPECT_EQ(item.Exists(), row.exists);
        EXPECT_EQ(item.IsFolder(), row.folder);
        EXPECT_EQ(item.Visible(), row.visible);
        EXPECT_EQ(item.Alias(), row.alias);
    }
    EXPECT_EQ(site.Child(QStringLiteral("index.html")).Length(), 13);
    EXPECT_EQ(site.Length(), 0);
}

TEST_F(FolderItemTree, ListsChildrenByNameIgnoringCaseWithHiddenOnes)
{
    ASSERT_EQ(site.Count(), 7);
    QStringList names;
    for (int i = 1; i <= site.Count(); ++i)
        names << site.Item(i).Name();
    EXPECT_EQ(names, (QStringList{".htaccess", "a.txt", "B.txt", "dangling", "index.html", "link", "pages"}));
    EXPECT_TRUE(site.Item(0).isNull());
    EXPECT_TRUE(site.Item(8).isNull());
    EXPECT_EQ(site.Children().size(), 7);

    // The listing keeps each entry's kind as the directory gave it; links are not followed.
    using Kind = FolderItem::Kind;
    const std::vector<Kind> kinds{Kind::File, Kind::File, Kind::File, Kind::Alias, Kind::File, Kind::Alias, Kind::Folder};
    for (int i = 1; i <= site.Count(); ++i) {
        EXPECT_EQ(site.ItemKind(i), kinds[size_t(i - 1)]) << i;
        EXPECT_EQ(site.ItemName(i), names[i - 1]);
    }
    EXPECT_EQ(site.ItemKind(8), Kind::None);
    EXPECT_EQ(FolderItem(m_dir.path() + QStringLiteral("/missing")).Count(), 0);
}

// The order is Qt's comparison ignoring case, ties broken exactly, for names of every kind.
TEST(FolderItem, ListingOrderIgnoresCaseThenComparesExactly)
{
    QTemporaryDir dir;
    const QStringList names{"b", "B", "a", "A", "_x", "a_", "a1", "ab", "aB", "AB", "Ab", "a.b", "Z", "zz",
                            QString::fromUtf8("\u00e4"), QString::fromUtf8("\u00c4b"), QString::fromUtf8("a\u00e9"),
                            QString::fromUtf8("A\u00c9"), QString::fromUtf8("\u212a"), "k", "K", "~", "10", "9"};
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    const FolderItem folder(dir.path());
    QStringList listed;
    for (int i = 1; i <= folder.Count(); ++i)
        listed << folder.ItemName(i);
    EXPECT_EQ(listed, expected);
}

TEST_F(FolderItemTree, ChildNeverLeavesItsFolder)
{
    for (const char *name : {"", ".", "..", "../site", "a/b", "pages/"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(site.Child(QString::fromLatin1(name)).isNull());
    }
    EXPECT_EQ(site.Child(QStringLiteral("pages")).Parent().NativePath(), site.NativePath());
    EXPECT_TRUE(FolderItem(QStringLiteral("/")).Parent().isNull());
    EXPECT_EQ(FolderItem(QStringLiteral("/tmp")).Parent().NativePath(), QStringLiteral("/"));
    EXPECT_EQ(FolderItem(QStringLiteral("/")).Name(), QString());
}

TEST_F(FolderItemTree, EqualityIsTheSameItemOnDisk)
{
    const FolderItem viaLink = site.Child(QStringLiteral("link"));
    const FolderItem pages = site.Child(QStringLiteral("pages"));
    EXPECT_NE(viaLink, pages); // the link is an item of its own
    EXPECT_EQ(FolderItem(site.NativePath() + QStringLiteral("/pages/../index.html")),
              site.Child(QStringLiteral("index.html")));

    const QString hardLink = site.NativePath() + QStringLiteral("/hard.html");
    ASSERT_EQ(::link(QFile::encodeName(site.NativePath() + QStringLiteral("/index.html")).constData(),
                     QFile::encodeName(hardLink).constData()), 0);
    EXPECT_EQ(FolderItem(hardLink), site.Child(QStringLiteral("index.html")));

    EXPECT_EQ(site.Child(QStringLiteral("gone")), site.Child(QStringLiteral("gone")));
    EXPECT_NE(site.Child(QStringLiteral("gone")), site.Child(QStringLiteral("Gone")));
    EXPECT_EQ(FolderItem(), FolderItem());
    EXPECT_NE(FolderItem(), site);
}

TEST_F(FolderItemTree, UrlPathsRoundTripAndMarkFolders)
{
    const FolderItem spaced = site.Child(QStringLiteral("my page#1.html"));
    writeFile(spaced.NativePath());
    const QString url = spaced.URLPath();
    EXPECT_TRUE(url.startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(url.endsWith(QStringLiteral("/my%20page%231.html"))) << url.toStdString();
    EXPECT_EQ(FolderItem::fromURLPath(url).NativePath(), spaced.NativePath());

    EXPECT_TRUE(site.URLPath().endsWith(QStringLiteral("/site/")));
    EXPECT_EQ(FolderItem::fromURLPath(site.URLPath()).NativePath(), site.NativePath());
    EXPECT_EQ(FolderItem::fromURLPath(QStringLiteral("file://localhost/tmp")).NativePath(), QStringLiteral("/tmp"));
    EXPECT_TRUE(FolderItem::fromURLPath(QStringLiteral("file://server/share/x")).isNull());
    EXPECT_TRUE(FolderItem::fromURLPath(QStringLiteral("http://example.com/x")).isNull());
}

TEST_F(FolderItemTree, ChangesReportFrameworkErrorCodes)
{
    FolderItem folder = site.Child(QStringLiteral("new"));
    EXPECT_TRUE(folder.CreateAsFolder());
    EXPECT_TRUE(folder.CreateAsFolder()); // already there
    EXPECT_EQ(folder.LastErrorCode(), 0);

    FolderItem deep = site.Child(QStringLiteral("no")).Child(QStringLiteral("deeper"));
    EXPECT_FALSE(deep.CreateAsFolder());
    EXPECT_EQ(deep.LastErrorCode(), FolderItem::kErrorDestDoesNotExist);

    FolderItem overFile = site.Child(QStringLiteral("a.txt"));
    EXPECT_FALSE(overFile.CreateAsFolder());
    EXPECT_EQ(overFile.LastErrorCode(), FolderItem::kErrorInvalidName);

    FolderItem renamed = site.Child(QStringLiteral("a.txt"));
    EXPECT_FALSE(renamed.SetName(QStringLiteral("B.txt"))); // never replaces another item
    EXPECT_EQ(renamed.LastErrorCode(), FolderItem::kErrorInvalidName);
    EXPECT_TRUE(renamed.SetName(QStringLiteral("c.txt")));
    EXPECT_EQ(renamed.Name(), QStringLiteral("c.txt"));
    EXPECT_TRUE(renamed.Exists());

    FolderItem full = site;
    EXPECT_FALSE(full.Delete());
    EXPECT_EQ(full.LastErrorCode(), FolderItem::kErrorFileInUse);
    FolderItem missing = site.Child(QStringLiteral("missing"));
    EXPECT_FALSE(missing.Delete());
    EXPECT_EQ(missing.LastErrorCode(), FolderItem::kErrorFileNotFound);
    FolderItem link = site.Child(QStringLiteral("link"));
    EXPECT_TRUE(link.Delete());
    EXPECT_TRUE(site.Child(QStringLiteral("pages")).Exists()); // the link went, not its target
}

TEST_F(FolderItemTree, CopyAndMoveNeverOverwrite)
{
    const FolderItem pages = site.Child(QStringLiteral("pages"));
    FolderItem index = site.Child(QStringLiteral("index.html"));
    EXPECT_TRUE(index.CopyFileTo(pages));
    EXPECT_EQ(pages.Child(QStringLiteral("index.html")).Length(), 13);
    EXPECT_FALSE(index.CopyFileTo(pages));
    EXPECT_EQ(index.LastErrorCode(), FolderItem::kErrorInvalidName);

    FolderItem b = site.Child(QStringLiteral("B.txt"));
    EXPECT_FALSE(b.MoveFileTo(site.Child(QStringLiteral("a.txt"))));
    EXPECT_TRUE(site.Child(QStringLiteral("a.txt")).Exists());
    EXPECT_FALSE(b.MoveFileTo(site.Child(QStringLiteral("nowhere")).Child(QStringLiteral("b.txt"))));
    EXPECT_EQ(b.LastErrorCode(), FolderItem::kErrorDestDoesNotExist);
    EXPECT_TRUE(b.MoveFileTo(pages.Child(QStringLiteral("moved.txt"))));
    EXPECT_EQ(b.NativePath(), pages.NativePath() + QStringLiteral("/moved.txt"));
    EXPECT_FALSE(site.Child(QStringLiteral("B.txt")).Exists());
}

TEST(FolderItem, NilReferenceRaisesNilObjectException)
{
    const FolderItem nil;
    EXPECT_TRUE(nil.isNull());
    EXPECT_THROW(nil.Exists(), platform::NilObjectException);
    EXPECT_THROW(nil.Name(), platform::NilObjectException);
    EXPECT_THROW(nil.Child(QStringLiteral("x")), platform::NilObjectException);
    EXPECT_EQ(nil.LastErrorCode(), 0);
}

TEST(FolderItem, MovesToTheFreedesktopTrashKeepingBothOfTwoSameNames)
{
    const TempHome home;
    const QString work = home.path() + QStringLiteral("/work");
    QDir().mkpath(work + QStringLiteral("/one"));
    QDir().mkpath(work + QStringLiteral("/two"));
    writeFile(work + QStringLiteral("/one/report.pdf"), "first");
    writeFile(work + QStringLiteral("/two/report.pdf"), "second");

    FolderItem first(work + QStringLiteral("/one/report.pdf"));
    FolderItem second(work + QStringLiteral("/two/report.pdf"));
    ASSERT_TRUE(first.MoveToTrash());
    ASSERT_TRUE(second.MoveToTrash());
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/one/report.pdf")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/two/report.pdf")));

    const QDir trash(home.path() + QStringLiteral("/data/Trash/files"));
    EXPECT_EQ(trash.entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/data/Trash/info")).entryList(QDir::Files).size(), 2);

    FolderItem missing(work + QStringLiteral("/none.txt"));
    EXPECT_FALSE(missing.MoveToTrash());
    EXPECT_EQ(missing.LastErrorCode(), FolderItem::kErrorFileNotFound);
}

// Qt 6.4 moves the item into "files/" of the current folder when the home trash can't be made.
TEST(FolderItem, ARefusedTrashLeavesTheItemWhereItWas)
{
    const TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/data"));
    writeFile(home.path() + QStringLiteral("/data/Trash"), "a file where the trash should be");
    QDir().mkpath(home.path() + QStringLiteral("/cwd"));
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(home.path() + QStringLiteral("/cwd"));
    FolderItem item(home.path() + QStringLiteral("/report.pdf"));
    writeFile(item.NativePath());
    const bool moved = item.MoveToTrash();
    QDir::setCurrent(savedCurrent);
    EXPECT_FALSE(moved);
    EXPECT_EQ(item.LastErrorCode(), FolderItem::kErrorDestDoesNotExist);
    EXPECT_TRUE(item.Exists());
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/cwd")).isEmpty());
}

TEST(SpecialFolder, FollowsTheXdgFoldersAndCreatesTheUsersOwn)
{
    const TempHome home;
    const FolderItem support = platform::SpecialFolder::ApplicationSupport();
    EXPECT_EQ(support.NativePath(), home.path() + QStringLiteral("/data"));
    EXPECT_TRUE(support.IsFolder());
    const FolderItem preferences = platform::SpecialFolder::Preferences();
    EXPECT_EQ(preferences.NativePath(), home.path() + QStringLiteral("/config"));
    EXPECT_TRUE(preferences.IsFolder());
    EXPECT_EQ(platform::SpecialFolder::UserHome().NativePath(), home.path());
    EXPECT_TRUE(platform::SpecialFolder::Temporary().IsFolder());
}

} // namespace
