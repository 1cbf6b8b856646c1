/*
 * Checks the making of relative paths between two items and the resolving of such paths back to
 * items. A fixture builds a small tree in a temporary folder for each test, and item() turns a
 * path within it into a FolderItem. The first test feeds each created path to the resolver, so the
 * two directions are held to the same rules. The others cover targets given as text, root
 * handling, climbing past the top of the file system, and the exception for a null start.
 */
#include <foundation/RelativePath.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::FolderItem;

namespace {

// site/{pages/index.html, images/logo.png, a/b.html} and a sibling "Site" that differs only in case.
class RelativePaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders come first because opening a file for writing does not create its parent
        // folders. The files are left empty, since the tests look at paths and existence, not at
        // content.
        for (const char *folder : {"site/pages", "site/images", "site/a", "Site/pages"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        for (const char *file : {"site/pages/index.html", "site/images/logo.png", "site/a/b.html", "Site/pages/index.html"}) {
            QFile f(m_dir.path() + QLatin1Char('/') + QString::fromLatin1(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Gives an item for a path whether or not something is there; the tests use this for targets
    // such as "site/gone.png".
    FolderItem item(const QString &relative) const
    {
        return FolderItem(m_dir.path() + QLatin1Char('/') + relative);
    }

    QTemporaryDir m_dir;
};

TEST_F(RelativePaths, CreatesPathsBetweenTwoItems)
{
    struct Row
    {
        const char *from;
        const char *to;
        const char *path;
    };
    // Climb to the deepest shared folder, then go down: from site/pages to site/images/logo.png is
    // one step up to site, then images/logo.png. "Site/pages" and "site/images" share nothing
    // below the temporary folder, so that row climbs two steps. An item paired with itself gives
    // an empty path, and a missing target still gets one.
    const Row rows[] = {
        {"site/pages", "site/images/logo.png", "../images/logo.png"},
        {"site/pages/index.html", "site/images/logo.png", "../images/logo.png"}, // a file counts as its folder
        {"site/pages", "site", ".."},
        {"site", "site/images/logo.png", "images/logo.png"},
        {"site", "site/a/b.html", "a/b.html"},
        {"site", "site", ""},
        {"site/pages", "site/pages/missing.html", "missing.html"},
        // Folders that differ only in letter case are different folders on this file system.
        {"Site/pages", "site/images/logo.png", "../../site/images/logo.png"},
        {"site/pages/index.html", "Site/pages/index.html", "../../Site/pages/index.html"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
        const FolderItem from = item(QString::fromLatin1(row.from));
        const FolderItem to = item(QString::fromLatin1(row.to));
        const QString path = RelativePath::CreateRelativePath(from, to, false);
        EXPECT_EQ(path, QString::fromLatin1(row.path));
        // The last argument makes no difference to the result for these rows.
        EXPECT_EQ(RelativePath::CreateRelativePath(from, to, true), path);
        // Round trip: resolving the path from the same start gives the target back.
        EXPECT_EQ(RelativePath::ResolveRelativePath(from, path, false).NativePath(), to.NativePath());
    }
}

TEST_F(RelativePaths, TextTargetsMustExist)
{
    const FolderItem pages = item(QStringLiteral("site/pages"));
    // URLPath() passes the target as text, which selects the other overload. Here a missing target
    // gives an empty string, unlike the FolderItem form, which returned "missing.html" for a file
    // that was not there.
    EXPECT_EQ(RelativePath::CreateRelativePath(pages, item(QStringLiteral("site/images/logo.png")).URLPath(), false),
              QStringLiteral("../images/logo.png"));
    EXPECT_EQ(RelativePath::CreateRelativePath(pages, item(QStringLiteral("site/images")).URLPath(), false),
              QStringLiteral("../images"));
    EXPECT_EQ(RelativePath::CreateRelativePath(pages, item(QStringLiteral("site/gone.png")).URLPath(), false), QString());
    EXPECT_EQ(RelativePath::CreateRelativePath(pages, QStringLiteral("http://example.com/logo.png"), false), QString());
    // The target exists in this case, so the empty result comes from the start folder that does
    // not.
    EXPECT_EQ(RelativePath::CreateRelativePath(item(QStringLiteral("nowhere")),
                                               item(QStringLiteral("site/images/logo.png")).URLPath(), false),
              QString());
}

TEST_F(RelativePaths, ResolvesStepsAndTheRoot)
{
    const FolderItem x = item(QStringLiteral("site/x"));
    ASSERT_TRUE(x.Parent().IsFolder());
    // SetUp does not make site/x, so it is created here to serve as a real start folder.
    QDir().mkpath(x.NativePath());
    const FolderItem site = item(QStringLiteral("site"));
    const FolderItem pages = item(QStringLiteral("site/pages"));

    // Step by step: ".." goes to site, "a" goes down, "." stays, "b" goes down, the empty step
    // between the two slashes is skipped, and c.html ends the path. Neither a/b nor c.html exists,
    // so resolving does not require its target to be there.
    EXPECT_EQ(RelativePath::ResolveRelativePath(x, QStringLiteral("../a/./b//c.html"), false).NativePath(),
              site.NativePath() + QStringLiteral("/a/b/c.html"));
    // A leading slash without a root argument counts from the start folder. With a root it counts
    // from that root, while a path without the slash still counts from the start. A null root
    // combined with a leading slash gives a null item, not an exception.
    EXPECT_EQ(RelativePath::ResolveRelativePath(pages, QStringLiteral("/images/x.png"), false).NativePath(),
              pages.NativePath() + QStringLiteral("/images/x.png"));
    EXPECT_EQ(RelativePath::ResolveRelativePath(pages, QStringLiteral("/images/x.png"), site, false).NativePath(),
              site.NativePath() + QStringLiteral("/images/x.png"));
    EXPECT_EQ(RelativePath::ResolveRelativePath(pages, QStringLiteral("../images/x.png"), site, false).NativePath(),
              site.NativePath() + QStringLiteral("/images/x.png"));
    EXPECT_TRUE(RelativePath::ResolveRelativePath(pages, QStringLiteral("/images/x.png"), FolderItem(), false).isNull());

    const FolderItem topLevel(QStringLiteral("/tmp"));
    // From /tmp one step up reaches "/", and a second has nowhere to go, which makes the result
    // null. A later step down does not rescue it: "../../../tmp" stays null and is not clamped to
    // /tmp.
    EXPECT_TRUE(RelativePath::ResolveRelativePath(topLevel, QStringLiteral("../.."), false).isNull());
    EXPECT_TRUE(RelativePath::ResolveRelativePath(topLevel, QStringLiteral("../../../tmp"), false).isNull());
    EXPECT_EQ(RelativePath::ResolveRelativePath(topLevel, QStringLiteral(".."), false).NativePath(), QStringLiteral("/"));
}

TEST_F(RelativePaths, ANilStartRaisesWithContext)
{
    const FolderItem logo = item(QStringLiteral("site/images/logo.png"));
    struct Row
    {
        std::function<void()> call;
        const char *context;
    };
    // The logo is a valid item, leaving the null start as the reason for each exception. Both
    // resolver overloads are expected to report the same context name.
    const Row rows[] = {
        {[&] { RelativePath::CreateRelativePath(FolderItem(), logo, false); }, "RelativePath.CreateRelativePath"},
        {[&] { RelativePath::ResolveRelativePath(FolderItem(), QStringLiteral("a"), false); },
         "RelativePath.ResolveRelativePath"},
        {[&] { RelativePath::ResolveRelativePath(FolderItem(), QStringLiteral("a"), logo, false); },
         "RelativePath.ResolveRelativePath"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.context);
        try {
            row.call();
            // Reached when the call returns normally; without it a missing exception would let the
            // row pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const platform::NilObjectException &e) {
            EXPECT_TRUE(RuntimeExceptionPlus::stackTrace(e).endsWith(QString::fromLatin1(row.context)))
                << RuntimeExceptionPlus::stackTrace(e).toStdString();
        }
    }
}

} // namespace
