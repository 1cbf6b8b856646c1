// The list of temporary files a run left on a server, kept for the account's next login: only part names
// are ever taken from it (it is the word on which the login deletes server files), per account.
#include <ftp/publish/LeftParts.h>

#include <tests/support/TempHome.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(LeftParts, KeepsPartNamesPerAccountAndTakesNothingElse)
{
    TempHome home;
    LeftParts account(QStringLiteral("FTP.Example.com"), 21, QStringLiteral("jordan"));
    EXPECT_TRUE(account.Load().isEmpty());
    ASSERT_TRUE(account.Add({QStringLiteral("/www/.a b.html.orvanta-part"), QStringLiteral("/www/.c.html.orvanta-part")})) << account.Error().toStdString();
    ASSERT_TRUE(account.Add({QStringLiteral("/www/.a b.html.orvanta-part")}));
    EXPECT_EQ(account.Load(), (QStringList{QStringLiteral("/www/.a b.html.orvanta-part"), QStringLiteral("/www/.c.html.orvanta-part")}));
    EXPECT_EQ(LeftParts(QStringLiteral("ftp.example.com"), 21, QStringLiteral("jordan")).Load().size(), 2) << "the host in any case";
    EXPECT_TRUE(LeftParts(QStringLiteral("ftp.example.com"), 2121, QStringLiteral("jordan")).Load().isEmpty()) << "another port";
    EXPECT_TRUE(LeftParts(QStringLiteral("ftp.example.com"), 21, QStringLiteral("ann")).Load().isEmpty()) << "another login";
    EXPECT_EQ(QFile::permissions(account.Path()) & 0x0077, 0) << "the owner's only";

    ASSERT_TRUE(account.Remove({QStringLiteral("/www/.c.html.orvanta-part")}));
    EXPECT_EQ(account.Load(), QStringList{QStringLiteral("/www/.a b.html.orvanta-part")});
    ASSERT_TRUE(account.Remove({QStringLiteral("/www/.a b.html.orvanta-part")}));
    EXPECT_FALSE(QFile::exists(account.Path())) << "the file goes with the last one";

    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList loaded;
    };
    const Case cases[] = {
        {"a real page's name", "Orvanta left parts 1\n/www/index.html\n/www/.x.orvanta-part\n", {QStringLiteral("/www/.x.orvanta-part")}},
        {"a foreign file", "/www/.x.orvanta-part\n", {}},
        {"percent-encoded", "Orvanta left parts 1\n/www/.%C3%BCber%20stra%C3%9Fe.html.orvanta-part\n",
         {QStringLiteral("/www/.über straße.html.orvanta-part")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(account.Path().left(account.Path().lastIndexOf(u'/')));
        QFile file(account.Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(account.Load(), c.loaded);
    }
}

// The names the login may delete under a publishing folder: a part in it or below it, the clock probe's
// marker in it; nothing that steps out of it or has another shape.
TEST(LeftParts, HoldsOnlyPartAndMarkerNamesUnderTheFolder)
{
    struct Case {
        const char *folder;
        const char *path;
        bool held;
    };
    const Case cases[] = {
        {"/pub", "/pub/.a.html.orvanta-part", true},
        {"pub/", "/pub/sub/.a.html.orvanta-part", true},
        {"", "/.a.html.orvanta-part", true},
        {"/pub", "/pub/.wd1700000000", true},
        {"/pub", "/pub/sub/.wd1700000000", false},
        {"/pub", "/pub/.wd", false},
        {"/pub", "/pub/.wd12a", false},
        {"/pub", "/pub/report.orvanta-part", false},
        {"/pub", "/pub/.orvanta-part", false},
        {"/pub", "/pub/index.html", false},
        {"/pub", "/pub/../other/.x.orvanta-part", false},
        {"/pub", "../../other/.x.orvanta-part", false},
        {"/pub", "/pub/./.x.orvanta-part", false},
        {"/pub", "/pub//.x.orvanta-part", false},
        {"/pub", "/pubx/.x.orvanta-part", false},
        {"/pub", "/other/.x.orvanta-part", false},
        {"/pub", "/pub/.x\r\nRMD /pub.orvanta-part", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeftParts::Holds(QString::fromLatin1(c.folder), QString::fromLatin1(c.path)), c.held) << c.folder << " " << c.path;

    // A flood is kept to its bound: the names in front, the rest for a later write.
    TempHome home;
    LeftParts account(QStringLiteral("ftp.example.com"), 21, QStringLiteral("jordan"));
    QStringList many;
    for (int i = 0; i < LeftParts::kMaxPaths + 10; ++i)
        many << QStringLiteral("/www/.%1.orvanta-part").arg(i);
    ASSERT_TRUE(account.Add(many));
    EXPECT_EQ(account.Taken(), LeftParts::kMaxPaths);
    EXPECT_EQ(account.Load(), many.mid(0, LeftParts::kMaxPaths));
    // A new batch's first name takes the place of the oldest.
    ASSERT_TRUE(account.Add(many.mid(LeftParts::kMaxPaths, 1)));
    EXPECT_EQ(account.Load(), many.mid(1, LeftParts::kMaxPaths));
    EXPECT_EQ(account.Load(QStringLiteral("/other")), QStringList());
}

// What the list writes, its reader takes whole: long non-ASCII names (three bytes a character once
// percent-encoded) fill the file's bound before its count, so a batch is kept only as far as it fits, the
// rest left for a later write; the first name of a batch (the part about to go up) is kept even at the cost
// of the oldest names; one that could never fit is refused, and the list stays as it was.
TEST(LeftParts, WritesOnlyWhatItsReaderTakesWhole)
{
    TempHome home;
    LeftParts account(QStringLiteral("ftp.example.com"), 21, QStringLiteral("jordan"));
    QString deep = QStringLiteral("/www");
    for (int i = 0; i < 11; ++i)
        deep += u'/' + QStringLiteral("日本ü").repeated(10);
    QStringList batch;
    for (int i = 0; i < 32; ++i)
        batch << deep + QStringLiteral("/.p%1.html.orvanta-part").arg(i);
    ASSERT_TRUE(account.Add({QStringLiteral("/www/.old.html.orvanta-part")})) << account.Error().toStdString();
    ASSERT_TRUE(account.Add(batch)) << account.Error().toStdString();
    const qsizetype taken = account.Taken();
    EXPECT_GT(taken, 1);
    EXPECT_LT(taken, batch.size());
    EXPECT_LE(QFileInfo(account.Path()).size(), LeftParts::kMaxBytes);
    EXPECT_EQ(account.Load(), QStringList{QStringLiteral("/www/.old.html.orvanta-part")} + batch.mid(0, taken));

    // The first name of a batch goes in however full the list is: the oldest names give way.
    const QString next = deep + QStringLiteral("/.next.html.orvanta-part");
    ASSERT_TRUE(account.Add({next}));
    EXPECT_EQ(account.Taken(), 1);
    EXPECT_FALSE(account.Load().contains(QStringLiteral("/www/.old.html.orvanta-part"))) << "the oldest went";
    EXPECT_EQ(account.Load().last(), next);
    EXPECT_LE(QFileInfo(account.Path()).size(), LeftParts::kMaxBytes);
    // The batch after starts where this one was cut.
    ASSERT_TRUE(account.Replace(batch.mid(0, taken), batch.mid(taken)));
    EXPECT_EQ(account.Taken(), batch.size() - taken);
    EXPECT_EQ(account.Load(), QStringList{next} + batch.mid(taken));

    const QStringList before = account.Load();
    const QString endless = QStringLiteral("/www/") + QStringLiteral("日").repeated(30000) + QStringLiteral("/.a.orvanta-part");
    EXPECT_FALSE(account.Add({endless}));
    EXPECT_EQ(account.Taken(), 0);
    EXPECT_EQ(account.Load(), before);
}
