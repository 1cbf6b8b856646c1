#include <platform/SiteFolder.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class SiteFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        site = dir.filePath(QStringLiteral("site"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(outside));
        write(site + QStringLiteral("/page.html"), "page");
        write(site + QStringLiteral("/sub/real.html"), "real");
        write(outside + QStringLiteral("/secret.html"), "secret");
        const auto link = [&](const QString &target, const char *name) {
            ASSERT_TRUE(QFile::link(target, site + u'/' + QLatin1String(name))) << name;
        };
        link(QStringLiteral("sub/real.html"), "in-relative.html");
        link(site + QStringLiteral("/sub/real.html"), "in-absolute.html");
        link(QStringLiteral("in-relative.html"), "chain.html");
        link(QStringLiteral("sub"), "sublink");
        link(QStringLiteral("../outside/secret.html"), "out-relative.html");
        link(outside + QStringLiteral("/secret.html"), "out-absolute.html");
        link(QStringLiteral("../outside"), "outdir");
        link(QStringLiteral("sub/../../outside/secret.html"), "out-through-dots.html");
        link(QStringLiteral("loop.html"), "loop.html");
        link(QStringLiteral("sub/none.html"), "dangling.html");
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
    QString site;
};

// Every name is reached from the folder's descriptor; a link is followed only while it stays inside.
TEST_F(SiteFolderTest, NamesResolveInsideOrAreRefused)
{
    using Outcome = platform::SiteFile::Outcome;
    const struct
    {
        const char *name;
        Outcome outcome;
        const char *content; // what a read gives, for a file found
        bool throughLink;
    } cases[] = {
        {"page.html", Outcome::Found, "page", false},
        {"sub/../page.html", Outcome::Found, "page", false},
        {"in-relative.html", Outcome::Found, "real", true},
        {"in-absolute.html", Outcome::Found, "real", true},
        {"chain.html", Outcome::Found, "real", true},
        {"sublink/real.html", Outcome::Found, "real", true},
        {"dangling.html", Outcome::Missing, nullptr, true},
        {"new.html", Outcome::Missing, nullptr, false},
        {"out-relative.html", Outcome::Outside, nullptr, false},
        {"out-absolute.html", Outcome::Outside, nullptr, false},
        {"out-through-dots.html", Outcome::Outside, nullptr, false},
        {"outdir/secret.html", Outcome::Outside, nullptr, false},
        {"../outside/secret.html", Outcome::Outside, nullptr, false},
        {"loop.html", Outcome::Outside, nullptr, false},
        {"none/page.html", Outcome::Failed, nullptr, false},
    };
    const platform::SiteFolder folder(site);
    ASSERT_TRUE(folder.isOpen());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::SiteFile found = folder.resolve(QString::fromLatin1(c.name));
        EXPECT_EQ(found.outcome, c.outcome);
        if (c.outcome == Outcome::Outside)
            continue;
        if (c.outcome == Outcome::Found || c.outcome == Outcome::Missing) {
            EXPECT_EQ(found.throughLink, c.throughLink);
        }
        if (c.content) {
            EXPECT_EQ(platform::SiteFolder::readAll(found), QByteArray(c.content));
        }
    }
    // An absolute name below the folder is the same name; one elsewhere is refused.
    EXPECT_TRUE(folder.resolve(site + QStringLiteral("/sublink/real.html")).isRegularFile());
    EXPECT_EQ(folder.resolve(dir.filePath(QStringLiteral("outside/secret.html"))).outcome, Outcome::Outside);
}

TEST_F(SiteFolderTest, ReplacingWritesThroughAnInsideLinkOnly)
{
    const platform::SiteFolder folder(site);
    QString why;
    EXPECT_TRUE(folder.replaceFile(QStringLiteral("in-relative.html"), "new", &why)) << why.toStdString();
    EXPECT_EQ(QFile::symLinkTarget(site + QStringLiteral("/in-relative.html")), site + QStringLiteral("/sub/real.html"));
    for (const char *name : {"out-relative.html", "outdir/secret.html", "dangling.html"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.replaceFile(QString::fromLatin1(name), "new", &why));
        EXPECT_TRUE(why.startsWith(QStringLiteral("it resolves outside the site folder ("))) << why.toStdString();
    }
    QFile secret(dir.filePath(QStringLiteral("outside/secret.html")));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("secret"));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/sub/none.html")));
}

} // namespace
