// The crash text's layout, the report and its request, and how the server's answer is judged.
#include <support/crash/CrashReport.h>

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

// External linkage, so that the exported symbols (-rdynamic) name its frame.
__attribute__((noinline)) void throwFromHere()
{
    // The message and the number 12 are looked for again in the facts taken from this exception.
    throw platform::NilObjectException(QStringLiteral("nothing there"), 12);
}

namespace {

// Empty pieces are kept, so blank lines take part in the comparison and a text ending in a line
// end gives a final empty string.
QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

TEST(CrashText, LayoutFollowsTheFactsGiven)
{
    // The facts are given in order as class name, context, stack frames, message, error number and
    // debug log.
    struct Case {
        const char *name;
        CrashReport::Facts facts;
        QStringList expected;
    };
    // An empty message drops its own line and the blank line before it, so in the second case the
    // number follows FRAME1 directly. An empty context or stack still leaves a blank line, as the
    // third case shows. An empty log ends the text with two line ends after "Debug Log", hence the
    // two empty strings at the end.
    const Case cases[] = {
        {"all pieces",
         {QStringLiteral("NilObjectException"), QStringLiteral("CTX"), {QStringLiteral("FRAME1"), QStringLiteral("FRAME2")},
          QStringLiteral("MSG"), 0, QStringLiteral("LOG1\nLOG2")},
         {"Error Type: NilObjectException", "CTX", "-------", "FRAME1", "FRAME2", "", "Error Message: MSG",
          "Error Number: 0", "", "-------", "Debug Log", "", "LOG1", "LOG2"}},
        {"no message: the number follows the last frame",
         {QStringLiteral("IOException"), QStringLiteral("CTX"), {QStringLiteral("FRAME1")}, QString(), 7, QString()},
         {"Error Type: IOException", "CTX", "-------", "FRAME1", "Error Number: 7", "", "-------", "Debug Log", "", ""}},
        {"no context, no frames",
         {QStringLiteral("RuntimeException"), QString(), {}, QString(), 0, QString()},
         {"Error Type: RuntimeException", "", "-------", "", "Error Number: 0", "", "-------", "Debug Log", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(CrashReport::crashText(c.facts)), c.expected);
    }
}

TEST(CrashText, AThrownExceptionCarriesItsClassContextFramesAndTheLog)
{
    // The log is shared by the whole process, so entries left by other code would end up in these
    // facts. It is emptied again at the end for the same reason.
    RuntimeExceptionPlus::ClearDebugLog();
    RuntimeExceptionPlus::DebugLog(QStringLiteral("older"));
    RuntimeExceptionPlus::DebugLog(QStringLiteral("newer"));
    std::exception_ptr caught;
    try {
        try {
            throwFromHere();
        } catch (platform::RuntimeException &e) {
            // Cascade adds the context and must throw the exception on: only then does the outer
            // catch run and fill caught.
            RuntimeExceptionPlus::Cascade(e, QStringLiteral("Window.Action"));
        }
    } catch (...) {
        caught = std::current_exception();
    }
    const CrashReport::Facts facts = CrashReport::factsOf(caught);
    EXPECT_EQ(facts.className, QStringLiteral("NilObjectException"));
    // Trimmed, so the test fixes the context's words but not the white space around them.
    EXPECT_EQ(facts.context.trimmed(), QStringLiteral("Window.Action"));
    EXPECT_EQ(facts.message, QStringLiteral("nothing there"));
    EXPECT_EQ(facts.errorNumber, 12);
    // Newest entry first, the reverse of the order in which they were logged.
    EXPECT_EQ(facts.debugLog, QStringLiteral("newer\nolder"));
    // ASSERT, because first() may not be called on an empty list.
    ASSERT_FALSE(facts.stack.isEmpty());
    // The frame where it was thrown comes first (the exception's own constructors are left out).
    EXPECT_TRUE(facts.stack.first().contains(QLatin1String("throwFromHere"))) << facts.stack.join('\n').toStdString();
    RuntimeExceptionPlus::ClearDebugLog();
}

TEST(CrashReportText, ReportLines)
{
    // 3 * 1048576 is 3145728 bytes, which the report gives twice: as that number and as 3 MB.
    const CrashReport::Circumstances c{QStringLiteral("19 December 2026"), 3 * 1048576, 4};
    EXPECT_EQ(CrashReport::reportText(QStringLiteral("CRASH"), c),
              QStringLiteral("Build Date: 19 December 2026\n\nCRASH\n\nMemory Used: 3145728\nMemory Used: 3 MB\n"
                             "Window Count: 4\n"));
}

TEST(CrashReportText, RequestCarriesEveryKeyInOrderEachValueDecodingToWhatWasGiven)
{
    // The name is left unset on purpose: its key must still be sent, with an empty value, so the
    // server gets the same eight keys each time.
    CrashReport::Fields f;
    f.appVersion = QStringLiteral("0.1.0");
    f.systemVersion = QStringLiteral("debian 12");
    f.email = QStringLiteral("a+b@example.com");
    f.message = QStringLiteral("clicked & typed #1 = 100%\nthen");
    f.report = QStringLiteral("Build Date: x\n\nError Type: ü?");
    // The server address ends in a slash here and has none in the fixture, yet both lead to
    // /autocrashreporter.php without a doubled slash.
    const QUrl url(CrashReport::submissionURL(QStringLiteral("http://127.0.0.1:8080/")));
    EXPECT_EQ(url.path(), QStringLiteral("/autocrashreporter.php"));
    EXPECT_FALSE(url.hasQuery());
    const QUrlQuery query(QString::fromLatin1(CrashReport::submissionBody(f)));
    QStringList keys;
    for (const auto &item : query.queryItems())
        keys.append(item.first);
    // Comparing the lists fixes the order of the keys as well as their presence.
    EXPECT_EQ(keys, QStringList({"method", "appname", "appversion", "sysversion", "name", "email", "message", "crashlog"}));
    EXPECT_EQ(query.queryItemValue("method"), QStringLiteral("post"));
    EXPECT_EQ(query.queryItemValue("appname"), QStringLiteral("Orvanta"));
    EXPECT_EQ(query.queryItemValue("name"), QString());
    EXPECT_EQ(query.queryItemValue("email", QUrl::FullyDecoded), f.email);
    EXPECT_EQ(query.queryItemValue("message", QUrl::FullyDecoded), f.message);
    EXPECT_EQ(query.queryItemValue("crashlog", QUrl::FullyDecoded), f.report);
}

TEST(CrashReportText, MailLinkEncodesSubjectAndBody)
{
    const QString link = CrashReport::mailtoLink(QStringLiteral("support@example.com"), QStringLiteral("0.1.0"),
                                                 QStringLiteral("saved & closed #2"), QStringLiteral("R?x=1"));
    // Spaces have to be %20 in a mail link; a plus sign would be shown as a plus, not as a space.
    EXPECT_TRUE(link.startsWith(QLatin1String("mailto:support@example.com?subject=Orvanta%200.1.0%20Bug%20Report&body=")));
    const QUrlQuery query(QUrl(link).query());
    // Two items show that the & inside the message didn't start a third one.
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), QStringLiteral("message:saved & closed #2\n\nreport: R?x=1"));
}

TEST(CrashReportText, OnlyTheWordSuccessCountsAsAccepted)
{
    // Letter case doesn't matter, but the word must stand alone. Tags, colons, exclamation marks
    // and line ends may touch it, while further letters may not, so "successful" and
    // "unsuccessful" are both refused.
    const std::pair<const char *, bool> cases[] = {
        {"success", true},       {"Success!", true},      {"<b>SUCCESS</b>", true}, {"report: success\n", true},
        {"unsuccessful", false}, {"successful", false},   {"", false},              {"failed", false},
    };
    for (const auto &[body, accepted] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(CrashReport::isAcceptedReply(body), accepted);
    }
}

} // namespace
