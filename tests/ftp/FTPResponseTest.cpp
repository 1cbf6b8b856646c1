/*
 * Follows server replies from raw bytes to finished FTPResponse objects, then checks the session's
 * status store and the timeout timer. FTPResponse judges a single line, and FTPReplyReader
 * collects lines over any number of reads until a reply is complete. The reader keeps unfinished
 * input between calls and, once a size cap is passed, gives no more replies. The timer tests wait
 * on real time with the support helpers.
 */
#include <ftp/FTPReplyReader.h>
#include <ftp/FTPResponse.h>
#include <ftp/FTPStatus.h>
#include <ftp/FTPTimer.h>

#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

TEST(FTPResponseTest, OneLine)
{
    struct Row { const char *line; int code; bool partial; const char *message; };
    // A reply is final when its three digits are followed by a blank or by nothing; any other line
    // is partial. The character after the code is taken as the separator and dropped, so "220x"
    // has an empty message. A line without a code keeps its whole text, leading blank included.
    const Row rows[] = {
        {"230-Welcome", 230, true, "Welcome"},
        {"226 Transfer complete", 226, false, "Transfer complete"},
        {" continued text", 0, true, " continued text"},
        {"220", 220, false, ""},   // the code alone is a whole reply
        {"220x", 220, true, ""},
        {"abc def", 0, true, "abc def"},
        {"", 0, true, ""},
    };
    for (const Row &r : rows) {
        const FTPResponse response{QString::fromUtf8(r.line)};
        EXPECT_EQ(response.Code(), r.code) << r.line;
        EXPECT_EQ(response.Partial(), r.partial) << r.line;
        EXPECT_EQ(response.Message(), QString::fromUtf8(r.message)) << r.line;
    }
    EXPECT_EQ(FTPResponse(0, QStringLiteral("text"), false).Text(), QStringLiteral("text"));
    EXPECT_EQ(FTPResponse(226, QStringLiteral("OK"), false).Text(), QStringLiteral("226 OK"));
    EXPECT_EQ(FTPResponse(226, QStringLiteral("OK"), true).Text(), QStringLiteral("226-OK"));
}

struct Reply { int code; QString message; };

void expectReplies(const QList<FTPResponse> &got, const QList<Reply> &want, const char *what)
{
    // The sizes must match before the loop indexes both lists, and ASSERT_EQ returns here if they
    // do not.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Code(), want[i].code) << what << " #" << i;
        EXPECT_EQ(got[i].Message(), want[i].message) << what << " #" << i;
        EXPECT_FALSE(got[i].Partial());
    }
}

TEST(FTPReplyReaderTest, MultiLineRulesWhateverTheChunking)
{
    // A reply opened by "211-" ends only at a line with 211 and a blank. "226 nor this" is
    // therefore part of its text and keeps its number, while the reply's own code is cut off.
    // Lines are joined with CR. The garbage line has no reply to belong to and is put in front of
    // the next one's message. A bare LF ends a line too.
    const QByteArray stream =
        "230-Welcome\r\n230-Second line\r\n230 Logged in\r\n"
        "220\r\n"
        "211-Features:\r\n 123 not the end\r\n226 nor this\r\n211 End\r\n"
        "garbage line\r\n200 OK\r\n"
        "150-a\n150 bare LF\n";
    const QList<Reply> want = {
        {230, QStringLiteral("Welcome\rSecond line\rLogged in")},
        {220, QString()},
        {211, QStringLiteral("Features:\r 123 not the end\r226 nor this\rEnd")},
        {200, QStringLiteral("garbage line\rOK")},
        {150, QStringLiteral("a\rbare LF")},
    };
    {
        FTPReplyReader whole;
        expectReplies(whole.Feed(stream), want, "one read");
    }
    {
        FTPReplyReader bytes;
        QList<FTPResponse> got;
        // Here CR and LF arrive in separate calls, as does each digit of a code, so nothing may
        // depend on a line being whole.
        for (char c : stream)
            got += bytes.Feed(QByteArray(1, c));
        expectReplies(got, want, "byte by byte");
    }
    // The fixed seed gives the same chunk sizes on each run, so a failure can be repeated.
    QRandomGenerator random(22);
    for (int round = 0; round < 50; ++round) {
        FTPReplyReader reader;
        QList<FTPResponse> got;
        for (qsizetype at = 0; at < stream.size();) {
            // The upper bound is exclusive, so chunks have 1 to 11 bytes. The last one may reach
            // past the end, where mid() returns just what is left.
            const qsizetype n = random.bounded(1, 12);
            got += reader.Feed(stream.mid(at, n));
            at += n;
        }
        expectReplies(got, want, "random chunks");
    }
}

TEST(FTPReplyReaderTest, DecodesLatin1OrUTF8)
{
    FTPReplyReader latin;
    // The same letter is one byte in Latin-1 and two in UTF-8, and Latin-1 applies until SetUTF8
    // is called. value(0) gives a default response for an empty list, so a missing reply fails the
    // comparison and does not stop the program.
    EXPECT_EQ(latin.Feed("257 \"/caf\xe9\"\r\n").value(0).Message(), QStringLiteral("\"/caf\u00e9\""));
    FTPReplyReader utf8;
    utf8.SetUTF8(true);
    EXPECT_EQ(utf8.Feed("257 \"/caf\xc3\xa9\"\r\n").value(0).Message(), QStringLiteral("\"/caf\u00e9\""));
}

TEST(FTPReplyReaderTest, OverlongLineOrReplyStopsTheReader)
{
    {
        FTPReplyReader reader;
        const QByteArray longLine = "200 " + QByteArray(FTPReplyReader::kMaxLine + 10, 'x');
        // Even without a line end, a line past the cap fails at once instead of growing the buffer.
        EXPECT_TRUE(reader.Feed(longLine).isEmpty());
        EXPECT_TRUE(reader.Failed());
        EXPECT_TRUE(reader.ErrorText().contains(QStringLiteral("65536")));
        EXPECT_TRUE(reader.Feed("200 OK\r\n").isEmpty()) << "nothing after a failure";
    }
    {
        FTPReplyReader reader;
        QByteArray line = "211-" + QByteArray(1000, 'y') + "\r\n";
        QByteArray many;
        // Each line is only 1,006 bytes long, so it is their sum that passes the cap for a whole
        // reply. The closing "211 End" no longer yields anything.
        while (many.size() <= FTPReplyReader::kMaxReply)
            many += line;
        EXPECT_TRUE(reader.Feed(many + "211 End\r\n").isEmpty());
        EXPECT_TRUE(reader.Failed());
    }
    {   // Just under the line cap is fine.
        FTPReplyReader reader;
        const QByteArray fits = "200 " + QByteArray(FTPReplyReader::kMaxLine - 10, 'x') + "\r\n";
        EXPECT_EQ(reader.Feed(fits).size(), 1);
        EXPECT_FALSE(reader.Failed());
    }
}

TEST(FTPStatusTest, ReadingStoresTheDefault)
{
    FTPStatus status;
    // The order matters: the LoggedIn() call below stores its default, after which the setting
    // exists. The second lookup is in lower case, so names are found whatever their case.
    EXPECT_FALSE(status.HasSetting(QStringLiteral("LoggedIn")));
    EXPECT_FALSE(status.LoggedIn());
    EXPECT_TRUE(status.HasSetting(QStringLiteral("loggedin")));
    status.SetCurrentDirectory(QStringLiteral("/www"));
    EXPECT_EQ(status.CurrentDirectory(), QStringLiteral("/www"));
    status.SetTransferMax(5e9);
    EXPECT_EQ(status.TransferMax(), 5e9);
    EXPECT_EQ(status.TransferOffset(), 0.0);
}

class CountingTarget : public FTPTimeoutTarget
{
public:
    int calls = 0;
    bool throwIt = false;
    void TimesUp() override
    {
        // Counted before the throw, so a test can see that the handler ran even when it fails.
        ++calls;
        if (throwIt)
            throw std::runtime_error("handler failed");
    }
};

TEST(FTPTimerTest, FiresOnceAfterTheLastStart)
{
    // Declared before the timer, so it is destroyed after it and the timer's pointer stays valid
    // throughout.
    CountingTarget target;
    FTPTimer timer(&target);
    timer.Start(60);
    timer.Start(0.05); // replaces the long countdown
    ASSERT_TRUE(testsupport::waitUntil([&] { return target.calls == 1; }));
    EXPECT_FALSE(timer.IsActive());
    // A repeating 50 ms timer would fire several more times in this half second.
    ASSERT_TRUE(testsupport::outlast(500));
    EXPECT_EQ(target.calls, 1) << "single shot";
}

TEST(FTPTimerTest, StoppedOrUnlinkedNeverCallsAndThrowingIsContained)
{
    CountingTarget target;
    FTPTimer stopped(&target);
    stopped.Start(0.05);
    stopped.Stop();
    FTPTimer unlinked(&target);
    unlinked.Start(0.05);
    // This timer is not stopped; it only loses its target, so its countdown must end without a
    // call. The 150 ms wait is three times the countdown.
    unlinked.SetSocket(nullptr);
    ASSERT_TRUE(testsupport::outlast(150));
    EXPECT_EQ(target.calls, 0);

    CountingTarget thrower;
    thrower.throwIt = true;
    // The exception must end inside the timer. If it got out, it would pass through the wait below
    // and fail the test.
    FTPTimer timer(&thrower);
    timer.Start(0.01);
    ASSERT_TRUE(testsupport::waitUntil([&] { return thrower.calls == 1; }));
}

} // namespace
