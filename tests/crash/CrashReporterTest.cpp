// The crash reporter window and its submission, driven as a user does.
#include "CrashFixture.h"

#include <support/crash/TextAreaUndo.h>
#include <support/crash/TextFieldUndo.h>

#include <foundation/HTTPSocketZorp.h>
#include <platform/ui/ProgressWheel.h>

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using testsupport::HttpResponse;
using testsupport::waitUntil;

// Opens reporters without a modal loop, so each test clicks and types directly and then waits for
// the window's QPointer to turn null.
class CrashReporter : public CrashFixture
{
protected:
    // A shown reporter (not modal: the test is its user) with a crash text.
    QPointer<wndCrashReporter> open(const QString &email = QStringLiteral("ann@example.com"))
    {
        // An empty address isn't written at all, which leaves the setting as SetUp's reset left
        // it.
        if (!email.isEmpty())
            Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kEmailKey), email);
        QPointer<wndCrashReporter> window = new wndCrashReporter; // deletes itself on close
        // Set straight on the control, so the text is exactly these two lines. SetCrashText, used
        // in the last test, adds the build date and the memory lines around it.
        window->txtCrashReport->setText(QStringLiteral("Error Type: NilObjectException\nCTX"));
        window->show();
        return window;
    }
};

TEST_F(CrashReporter, ShowsTheSavedNameAndEmailAndATextThatCannotBeEdited)
{
    // Stored before the window exists, since the window fills its fields from the settings; open()
    // does the same with the address.
    Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("Ann"));
    QPointer<wndCrashReporter> window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Crash Reporter"));
    EXPECT_EQ(window->txtName->Text(), QStringLiteral("Ann"));
    EXPECT_EQ(window->txtEMail->Text(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(window->tabCrashReporter->currentIndex(), 0);
    EXPECT_TRUE(window->txtCrashReport->ReadOnly());
    EXPECT_FALSE(window->btnQuit->isVisible());
    EXPECT_FALSE(window->arwBusy->isVisible());
    window->tabCrashReporter->setCurrentIndex(1);
    window->txtCrashReport->setFocus();
    // ReadOnly() above only shows the flag. Sending keys straight to the control shows that typing
    // really leaves the text alone.
    QTest::keyClicks(window->txtCrashReport, "typed");
    EXPECT_EQ(window->txtCrashReport->Text(), QStringLiteral("Error Type: NilObjectException\nCTX"));
    window->close();
}

// With no address and answerYes left false, the click leads to one question answered with Cancel.
// The window must then be usable again, with the button enabled and the busy wheel hidden.
TEST_F(CrashReporter, EmptyEmailAndNoSendsNothingAndStoresNothing)
{
    QPointer<wndCrashReporter> window = open(QString());
    window->txtName->setText(QStringLiteral("Bob"));
    QTest::mouseClick(window->btnSubmitReport, Qt::LeftButton);
    // The question is asked during the click itself, so there is nothing to wait for.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).icon, platform::Dialogs::Icon::Stop);
    EXPECT_TRUE(asked.at(0).message.startsWith(QLatin1String("You have not specified an e-mail address.")));
    EXPECT_TRUE(window->btnSubmitReport->isEnabled());
    EXPECT_FALSE(window->arwBusy->isVisible());
    EXPECT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(server->requests().size(), 0);
    // The default "unset" tells a key that was never stored from one stored as an empty string.
    EXPECT_EQ(Preferences::StringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("unset")),
              QStringLiteral("unset"));
    window->close();
}

// Answering yes to the question sends the form with an empty address. The typed name goes to the
// server but not into the settings, as fields are stored only when an address is given.
TEST_F(CrashReporter, EmptyEmailAndYesSendsEveryKeyButStoresNeitherField)
{
    answerYes = true;
    QPointer<wndCrashReporter> window = open(QString());
    window->txtName->setText(QStringLiteral("Bob"));
    QTest::mouseClick(window->btnSubmitReport, Qt::LeftButton);
    // The window deletes itself once the server has accepted the report, so by now the request has
    // arrived and can be read.
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    ASSERT_EQ(server->requests().size(), 1);
    const QUrlQuery q = query(0);
    EXPECT_EQ(q.queryItems().size(), 8);
    EXPECT_EQ(decoded(0, "name"), QStringLiteral("Bob"));
    // Checked separately because decoded() returns an empty string for a missing key too.
    EXPECT_TRUE(q.hasQueryItem("email"));
    EXPECT_EQ(decoded(0, "email"), QString());
    EXPECT_EQ(decoded(0, "message"), QString());
    EXPECT_EQ(Preferences::StringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("unset")),
              QStringLiteral("unset"));
}

// Each answer of the server (or its silence) and what the user sees and can do afterwards.
TEST_F(CrashReporter, FiveOutcomesOfASubmission)
{
    // One server behaviour and its effect. When closes is false, the window must stay open with
    // Submit Report enabled, so the user can try again.
    struct Case {
        const char *name;
        HttpResponse reply;
        bool closes;
        QString headline;       // of the one dialog shown
        QString explanationHas; // part of its explanation
    };
    HttpResponse dropped;
    dropped.mode = HttpResponse::Mode::Drop;
    HttpResponse silent;
    silent.mode = HttpResponse::Mode::Silent;
    // Status 200 alone isn't enough: "unsuccessful" contains the letters of "success" but not the
    // word, so it counts as a failure.
    HttpResponse unsuccessful = HttpResponse::ok("unsuccessful");
    // A dropped connection and a silent server give the same headline and code, while an HTTP
    // status such as 404 gets a headline with the number and an explanation of its own.
    const Case cases[] = {
        {"accepted", HttpResponse::ok("Report SUCCESS"), true, QStringLiteral("Report submitted successfully!"),
         QStringLiteral("Your bug report has been successfully sent.")},
        {"200 without the word", unsuccessful, false, QStringLiteral("Report failed to be submitted!"),
         QStringLiteral("Error Code: 200\nResult: unsuccessful...")},
        {"404", HttpResponse::withStatus(404), false,
         QStringLiteral("The report could not be submitted and reported thie following error: 404"),
         QStringLiteral("The requested URL could not be found.\n\nWould you like")},
        {"connection dropped", dropped, false, QStringLiteral("Report failed to be submitted!"),
         QStringLiteral("Error Code: 102")},
        {"silent server: the idle time-out", silent, false, QStringLiteral("Report failed to be submitted!"),
         QStringLiteral("Error Code: 102")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's list would otherwise still hold the previous case's dialog and break the
        // check for exactly one.
        asked.clear();
        reply = c.reply;
        QPointer<wndCrashReporter> window = open();
        // The reporter's own bound on a silent server; shortened here so the case ends quickly.
        EXPECT_EQ(window->sktReport->IdleTimeout(), wndCrashReporter::kIdleTimeoutMs);
        window->sktReport->SetIdleTimeout(300);
        QTest::mouseClick(window->btnSubmitReport, Qt::LeftButton);
        // Checked straight after the click, while the answer is still outstanding: the wheel is
        // shown and the button is off, which prevents a second submission.
        EXPECT_TRUE(window->arwBusy->isVisible());
        EXPECT_FALSE(window->btnSubmitReport->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.at(0).message, c.headline);
        EXPECT_TRUE(asked.at(0).explanation.contains(c.explanationHas)) << asked.at(0).explanation.toStdString();
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
            // After an accepted report the window is gone, so the checks below, which go through
            // its members, must be skipped.
            continue;
        }
        EXPECT_TRUE(window->btnSubmitReport->isEnabled());
        EXPECT_FALSE(window->arwBusy->isVisible());
        EXPECT_TRUE(opened.isEmpty()); // answered No: no mail
        window->close();
        EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
    }
}

// The address is present, so the failure dialog is the one that takes the yes. It opens a mail
// link as the other way to send the report.
TEST_F(CrashReporter, YesAfterAFailureOpensAnEncodedMailLink)
{
    answerYes = true;
    reply = HttpResponse::withStatus(500);
    QPointer<wndCrashReporter> window = open();
    // An unencoded & would start a new field in the link and an unencoded # would cut it off, so
    // both characters must survive the round trip.
    window->txtActivity->setText(QStringLiteral("saving & closing #3"));
    QTest::mouseClick(window->btnSubmitReport, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    const QUrl link(opened.at(0));
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), QStringLiteral("support@example.com"));
    const QUrlQuery q(link.query());
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Orvanta 0.1.0 Bug Report"));
    EXPECT_TRUE(q.queryItemValue("body", QUrl::FullyDecoded).startsWith(QLatin1String("message:saving & closing #3\n\nreport: Error Type: NilObjectException\nCTX")));
    // Opening the mail link doesn't close the reporter; the user may still submit again.
    EXPECT_FALSE(window.isNull());
    window->close();
}

// Both fields are stored by the click, before the server has answered, so they would be kept even
// if the submission failed later.
TEST_F(CrashReporter, SubmitWithAnEmailStoresBothFieldsEvenAnEmptyName)
{
    QPointer<wndCrashReporter> window = open(QStringLiteral("new@example.com"));
    window->txtName->setText(QString());
    QTest::mouseClick(window->btnSubmitReport, Qt::LeftButton);
    EXPECT_EQ(Preferences::StringValue(QString::fromLatin1(wndCrashReporter::kEmailKey), {}), QStringLiteral("new@example.com"));
    // An empty result despite the default "unset" shows that the empty name really was written.
    EXPECT_EQ(Preferences::StringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("unset")), QString());
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
}

// Every way of dismissing closes the window with nothing sent, whatever the saved name and e-mail.
TEST_F(CrashReporter, DismissingSendsNothing)
{
    // One way of closing the window, as a function, so that every way goes through the same
    // checks.
    struct Case {
        const char *name;
        std::function<void(wndCrashReporter *)> dismiss;
    };
    const Case cases[] = {
        {"Escape", [](wndCrashReporter *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"Ctrl+period", [](wndCrashReporter *w) { QTest::keyClick(w, Qt::Key_Period, Qt::ControlModifier); }},
        {"the Dismiss button", [](wndCrashReporter *w) { w->btnQuit->click(); }},
        {"the frame's close box", [](wndCrashReporter *w) { w->close(); }}, // the window manager's close request
    };
    // Once is enough for the name, as nothing in the loop resets the settings; open() stores the
    // address each time.
    Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("Ann"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<wndCrashReporter> window = open();
        // Gives the window something private to leak, so the zero connection count means
        // something.
        window->txtActivity->setText(QStringLiteral("uploading /home/ann/site to /public_html"));
        c.dismiss(window);
        ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
        EXPECT_TRUE(testsupport::deliverQueued());
        EXPECT_EQ(server->connectionCount(), 0);
        // Dismissing asks nothing either: no question about the address and no offer of a mail.
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }
}

// Submit sends one POST: nothing in the address, the form in the body, its report the text the window shows.
TEST_F(CrashReporter, SubmitPostsWhatTheWindowShows)
{
    Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("Ann Ö"));
    Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kEmailKey), QStringLiteral("ann@example.com"));
    // Built by hand, not with open(), because this test needs SetCrashText to compose the full
    // report.
    QPointer<wndCrashReporter> window = new wndCrashReporter;
    window->SetCrashText(QStringLiteral("Error Type: NilObjectException\nCTX & more = 100%"));
    window->show();
    // Copied before the click, since the window and its text are gone when the request is
    // compared.
    const QString shown = window->txtCrashReport->Text();
    EXPECT_TRUE(shown.startsWith(QLatin1String("Build Date: ")));
    // The crash text sits between the build date and the memory lines, with a blank line on each
    // side.
    EXPECT_TRUE(shown.contains(QLatin1String("\n\nError Type: NilObjectException\nCTX & more = 100%\n\nMemory Used: ")));
    window->txtActivity->setText(QStringLiteral("saving\nthe page"));
    QTest::mouseClick(window->btnSubmitReport, Qt::LeftButton);
    // If the window stays, the failure message shows the explanation of the first dialog, which
    // names the cause.
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); })) << (asked.isEmpty() ? "" : asked.at(0).explanation.toStdString());
    ASSERT_EQ(server->requests().size(), 1);
    const testsupport::HttpRequest &request = server->requests().at(0);
    EXPECT_EQ(request.method, QByteArray("POST"));
    // The exact target has no question mark, so none of the form ends up in the address.
    EXPECT_EQ(request.target, QByteArray("/autocrashreporter.php"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(decoded(0, "crashlog"), shown);
    EXPECT_EQ(decoded(0, "name"), QStringLiteral("Ann Ö"));
    EXPECT_EQ(decoded(0, "email"), QStringLiteral("ann@example.com"));
    EXPECT_EQ(decoded(0, "message"), QStringLiteral("saving\nthe page"));
}

} // namespace
