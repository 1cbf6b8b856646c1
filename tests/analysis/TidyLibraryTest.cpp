// HTML Tidy's checks on several threads at once: each gives the diagnostics of a check on its own.
#include <analysis/AnalyzeSite_content.h>
#include <analysis/TidyLibrary.h>

#include <gtest/gtest.h>

#include <QFile>

#include <thread>
#include <vector>

namespace {

QString fixturePage(const char *name)
{
    // A file that cannot be opened gives an empty string, so callers must check for it before they
    // compare results.
    QFile file(QStringLiteral(ORVANTA_FIXTURES "/advisor/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Nested links parse differently in libtidy's HTML4 table (an older doctype) and its HTML5 one.
const QString kHTML5Page = QStringLiteral(
    "<!DOCTYPE html><html><head><title>Five</title></head><body><p><a href=\"a.html\"><em><a href=\"a.html\">A</a>"
    "</em></a> and <caption>c</caption><object data=\"x\"></object></p></body></html>");

TEST(TidyLibraryTest, TwoLeasesAtOnceHoldDistinctCopies)
{
    const analysis::TidyLease first;
    ASSERT_TRUE(first.valid());
    // The skip has to come before the second lease: where checks take turns, the first lease is
    // still held at this point.
    if (analysis::tidyLibraryState().oneAtATime)
        GTEST_SKIP() << "libtidy is in the global scope here: checks take turns";
    const analysis::TidyLease second;
    ASSERT_TRUE(second.valid());
    // Different addresses for the same function show that the two leases use separately loaded
    // copies. The count below is a lower bound, so copies loaded by other tests in the process do
    // no harm.
    EXPECT_NE(reinterpret_cast<void *>(first.functions().create), reinterpret_cast<void *>(second.functions().create));
    EXPECT_GE(analysis::tidyLibraryState().copies, 2);
}

TEST(TidyLibraryTest, ChecksAtOnceOfBothTablesMatchChecksOneAfterAnother)
{
    const QStringList pages = {fixturePage("tidy_nested_links.html"), kHTML5Page, fixturePage("tidy_errors.html")};
    for (const QString &page : pages)
        ASSERT_FALSE(page.isEmpty());
    // The reference results are made before any thread starts, one page after another.
    std::vector<AnalyzeSiteRules::TidyOutcome> alone;
    for (const QString &page : pages)
        alone.push_back(AnalyzeSiteRules::makeContentFacts(page).tidy);
    // The two doctypes really are judged apart, so a shared table would show.
    EXPECT_NE(alone[0].diagnostics, alone[1].diagnostics);

    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    // The outer vector has its full size before the threads start and each thread appends to its
    // own element, so no lock is needed. The index t is captured by value because the loop changes
    // it while threads run.
    std::vector<std::vector<AnalyzeSiteRules::TidyOutcome>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                seen[t].push_back(AnalyzeSiteRules::makeContentFacts(pages.at((t + i) % pages.size())).tidy);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRounds; ++i) {
            // This index must stay the same as in the thread body. Thread 1 in round 4 checks page
            // (1 + 4) % 3 = 2, and threads next to each other take different pages in the same
            // round, which mixes the doctypes.
            const AnalyzeSiteRules::TidyOutcome &expected = alone.at(static_cast<size_t>((t + i) % pages.size()));
            EXPECT_EQ(seen[t][i].found, expected.found);
            EXPECT_EQ(seen[t][i].diagnostics.toStdString(), expected.diagnostics.toStdString())
                << "thread " << t << " round " << i;
        }
    }
}

} // namespace
