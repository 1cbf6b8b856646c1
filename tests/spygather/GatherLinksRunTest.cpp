// The rules of the gathering that need neither a window nor a server: the URL a result match names, and
// the estimate of the time left.
#include <spy/gather/GatherLinksRun.h>

#include <gtest/gtest.h>

namespace {

struct Quiet : GatherLinksView
{
    QString AnalysedSite() const override { return {}; }
    int ListRowCount() const override { return 0; }
    int AddListRow(URLListItem &) override { return 0; }
    void SetRowStatus(int, const QString &) override {}
    void SetLinksMaximum(int) override {}
    void CountFinishedLink() override {}
    void SetProgressMaximum(int) override {}
    void AdvanceProgress(int) override {}
    void SetEstimatedEnd(const platform::Date &) override {}
    void SetStatus(const QString &) override {}
    void ShowPatternError(const QString &) override {}
    void RunEnded() override {}
};

TEST(GatherLinksRun, TheURLOfAResultMatch)
{
    struct Case
    {
        const char *why;
        const char *group1;
        const char *group2;
        const char *url;
    };
    const Case cases[] = {
        {"group 1 as it stands", "http://a.example/x", "", "http://a.example/x"},
        {"group 2 ending in </url wins", "ignored", "https://b.example/y</url", "https://b.example/y"},
        {"percent-decoded", "http://c.example/a%20b", "", "http://c.example/a b"},
        {"no scheme gets http://", "d.example/page", "", "http://d.example/page"},
        {"https:// is kept", "https://e.example/", "", "https://e.example/"},
        {"a :// past the tenth character is no scheme", "f.example/go?to=http://g.example/", "",
         "http://f.example/go?to=http://g.example/"},
        {"an empty group names nothing", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(GatherLinksRun::FoundURL(QString::fromLatin1(c.group1), QString::fromLatin1(c.group2)),
                  QString::fromLatin1(c.url));
    }
}

TEST(GatherLinksRun, TheEstimateAveragesTheRecentDurationsOverThePool)
{
    Quiet view;
    GatherLinksRun run(view);
    run.QueueURLs(QList<URLListItem>(10));
    const double now = platform::Date::now().TotalSeconds();
    // (8 + 2) seconds for each of 10 URLs, five at a time.
    const double end = run.GetAverageTime(8).TotalSeconds();
    EXPECT_GE(end, now + 20 - 1);
    EXPECT_LE(end, platform::Date::now().TotalSeconds() + 20 + 1);
    for (int i = 0; i < 30; ++i)
        run.GetAverageTime(i);
    EXPECT_LE(run.AverageTimes.size(), 22) << "the list is cut to the newest entries";
    EXPECT_EQ(run.AverageTimes.first(), 29);
}

} // namespace
