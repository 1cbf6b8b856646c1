/*
 * Runs TopResultsCheck against a loopback HTTP server and reads back what it sends and stores.
 * Each test registers engines whose addresses point at that server, then opens and starts a check
 * on the fixture's project database. The check's timer works through the keyword and engine pairs
 * while the test waits in waitUntil for the closing message. The outcome is then read from the
 * server's request list, the recorded message and the seResults rows. The tests cover a normal
 * run, unusable parse codes, runs that find nothing and an abort halfway.
 */
#include "TopResultsFixture.h"

#include <research/topresults/TopResultsCheck.h>

#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/messagenames.h>

#include <QUrl>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

class TopResultsCheckTest : public TopResultsFixture
{
protected:
    // Runs a check to its "SR_Done" (or its bound).
    bool runCheck(TopResultsCheck &check, const QStringList &keywords, const QList<qint64> &engines)
    {
        // Open hands over the receiver and the database, so it has to come before Start.
        check.Open(receiver, *m_db);
        if (!check.Start(keywords, engines))
            return false;
        // The wait ends on the first recorded name. A test that runs a second check must empty the
        // receiver first, or this returns before that check has done anything.
        return testsupport::waitUntil([&] { return !receiver.names.isEmpty(); });
    }

    RecordingMessenger receiver;
};

TEST_F(TopResultsCheckTest, EveryKeywordAndEngineIsQueriedNewestFirstAndRanksAreStored)
{
    LocalHttpServer server([](const HttpRequest &r) {
        // Engine "a" lists 12 results, engine "b" 2.
        return HttpResponse::ok(resultPage(r.target.startsWith("/a") ? 12 : 2));
    });
    // The [^0] in an address is replaced by the keyword, so "boots" is requested as /a?q=boots.
    const qint64 a = addEngine(QStringLiteral("Engine A"), server.url(QStringLiteral("/a?q=[^0]")), linkPattern());
    const qint64 b = addEngine(QStringLiteral("Engine B"), server.url(QStringLiteral("/b?q=[^0]")), linkPattern());
    TopResultsCheck check;
    ASSERT_TRUE(runCheck(check, {QStringLiteral("red shoes"), QStringLiteral("boots")}, {a, b}));

    QList<QByteArray> targets;
    for (const HttpRequest &r : server.requests())
        targets << r.target;
    // The pairs are red shoes/a, red shoes/b, boots/a and boots/b, and they are taken from the
    // end, so boots on engine b goes out first. A space in a keyword is sent as a plus sign.
    EXPECT_EQ(targets, (QList<QByteArray>{"/b?q=boots", "/a?q=boots", "/b?q=red+shoes", "/a?q=red+shoes"}));
    EXPECT_EQ(check.TotalChecksToProcess, 4);
    EXPECT_EQ(check.rankCheckStatus, 5);
    ASSERT_EQ(receiver.names, QStringList{QString(MessageNames::kSRDone)});
    const QList<cFoundURL> found = receiver.values.first().value<QList<cFoundURL>>();
    // Only the first ten links of a page count: engine a gives 10 of its 12 and engine b gives 2,
    // which makes 12 per keyword and 24 for two keywords.
    EXPECT_EQ(found.size(), 24);
    EXPECT_EQ(found.first().Keyword, QStringLiteral("boots"));
    EXPECT_EQ(found.first().seID, b);

    const QStringList rows = storedResults();
    EXPECT_EQ(rows.size(), 24);
    // Rank 10 is the last one stored and rank 11 is already dropped.
    EXPECT_TRUE(rows.contains(QStringLiteral("boots|%1|10|http://site10.example/page|Result 10").arg(a)));
    EXPECT_FALSE(rows.contains(QStringLiteral("boots|%1|11|http://site11.example/page|Result 11").arg(a)));
    EXPECT_EQ(check.ProgressValue(), check.ProgressMaximum());

    // Nothing more comes: the timer stopped before the message went.
    EXPECT_TRUE(testsupport::outlast(2 * TopResultsCheck::kCheckPeriod));
    EXPECT_EQ(receiver.names.size(), 1);
}

TEST_F(TopResultsCheckTest, PagesThatCannotBeParsedAreLoggedAndTheCheckEnds)
{
    // Every engine gets the same page of three links, so only the parse code decides whether
    // results come out of it.
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok(resultPage(3)); });
    const qint64 noCode = addEngine(QStringLiteral("No code"), server.url(QStringLiteral("/n?q=[^0]")), QString());
    const qint64 rejected = addEngine(QStringLiteral("Rejected"), server.url(QStringLiteral("/r?q=[^0]")), QStringLiteral("(unclosed"));
    // This pattern compiles and matches, but it has one capturing group where linkPattern has two,
    // the address and the title.
    const qint64 oneGroup = addEngine(QStringLiteral("One group"), server.url(QStringLiteral("/o?q=[^0]")), QStringLiteral("href=\"([^\"]*)\""));
    // The page contains no "z", so the stacked repeats can never succeed and backtrack until the
    // regex engine gives up. NO_START_OPT turns off the PCRE shortcut that would spot the missing
    // letter and fail at once without any matching.
    const qint64 runaway = addEngine(QStringLiteral("Runaway"), server.url(QStringLiteral("/x?q=[^0]")), QStringLiteral("(*NO_START_OPT)(.*)*(.*)*(?:x|y)z"));
    const qint64 good = addEngine(QStringLiteral("Good"), server.url(QStringLiteral("/g?q=[^0]")), linkPattern());
    // The log is reached through static calls and can hold entries from earlier work, so it is
    // emptied to make the counts below belong to this run.
    RuntimeExceptionPlus::ClearDebugLog();
    TopResultsCheck check;
    ASSERT_TRUE(runCheck(check, {QStringLiteral("shoes")}, {noCode, rejected, oneGroup, runaway, good}));
    EXPECT_EQ(receiver.values.first().value<QList<cFoundURL>>().size(), 3);
    EXPECT_EQ(storedResults().size(), 3);
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Parsers.Run currentQueue not nil position: 0 urlid:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" seid:") + server.url(QStringLiteral("/n?q=[^0]"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Could not get parse code for the selected search engine")));
    // Four of the five engines fail, and each has to leave at least one entry.
    EXPECT_GE(log.count(QStringLiteral("Parsers.Run currentQueue not nil")), 4);
}

TEST_F(TopResultsCheckTest, NoEngineOrASocketErrorStillEndsTheCheckOnce)
{
    TopResultsCheck none;
    ASSERT_TRUE(runCheck(none, {QStringLiteral("shoes")}, {}));
    // With no engine there are no pairs, yet the maximum is 1 and not 0.
    EXPECT_EQ(none.ProgressMaximum(), 1);
    EXPECT_TRUE(receiver.values.first().value<QList<cFoundURL>>().isEmpty());

    // Both runs share the receiver, and a name left over from the first would end the second wait
    // immediately.
    receiver.names.clear();
    receiver.values.clear();
    quint16 closedPort = 0;
    {
        // This server exists only to obtain a port number. It is gone at the closing brace, so
        // nothing listens there when the check connects.
        LocalHttpServer gone([](const HttpRequest &) { return HttpResponse::ok(""); });
        closedPort = QUrl(gone.url(QStringLiteral("/"))).port();
    }
    const qint64 e = addEngine(QStringLiteral("Closed"), QStringLiteral("http://127.0.0.1:%1/s?q=[^0]").arg(closedPort), linkPattern());
    TopResultsCheck failing;
    ASSERT_TRUE(runCheck(failing, {QStringLiteral("a"), QStringLiteral("b")}, {e}));
    // After socket errors the status ends at 3, where the run with results ends at 5. The message
    // still arrives, with an empty list.
    EXPECT_EQ(failing.rankCheckStatus, 3);
    EXPECT_TRUE(receiver.values.first().value<QList<cFoundURL>>().isEmpty());
}

TEST_F(TopResultsCheckTest, AbortInTheMiddleSendsNothingMore)
{
    // Declared before the server, whose handler refers to it, so that it outlives the handler.
    int served = 0;
    LocalHttpServer server([&served](const HttpRequest &) {
        ++served;
        return HttpResponse::ok(resultPage(5));
    });
    const qint64 e = addEngine(QStringLiteral("E"), server.url(QStringLiteral("/s?q=[^0]")), linkPattern());
    // Held by pointer so that the check can be destroyed in the middle of the test.
    auto check = std::make_unique<TopResultsCheck>();
    check->Open(receiver, *m_db);
    ASSERT_TRUE(check->Start({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {e}));
    EXPECT_FALSE(check->Start({QStringLiteral("again")}, {e})); // one check at a time
    // One served request proves that the check is under way, with three pairs queued at the start,
    // so Abort meets a running check.
    ASSERT_TRUE(testsupport::waitUntil([&] { return served >= 1; }));
    check->Abort();
    const int sent = served;
    EXPECT_TRUE(testsupport::outlast(3 * TopResultsCheck::kCheckPeriod));
    // Queued events are delivered once after the abort and again after the destruction, since a
    // late message could come from either.
    EXPECT_TRUE(testsupport::deliverQueued());
    check.reset();
    EXPECT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(receiver.names.isEmpty());
    EXPECT_EQ(served, sent);
}

} // namespace
