/*
 * Covers small shared helpers: conversions between flags, numbers and texts, the message box with
 * its numeric answers, file types with their extension filters, and the two messaging interfaces.
 * Message box tests install a responder that records each request and presses a chosen button, so
 * no window waits for a user. The responder is set before MsgBox is called and removed after each
 * test. The messaging test calls one object through both of its interfaces and then reads the
 * state it kept.
 */
#include <foundation/Documents.h>
#include <foundation/MGlobals.h>
#include <foundation/MessageReceiver.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/Dialogs.h>

#include <gtest/gtest.h>

namespace {

TEST(MGlobals, FlagConversions)
{
    EXPECT_EQ(MGlobals::BoolToInt(true), 1);
    EXPECT_EQ(MGlobals::BoolToInt(false), 0);

    // Only 1 counts as true. This differs from the C++ conversion, where 2 and -1 would be true as
    // well.
    const struct
    {
        int value;
        bool expected;
    } ints[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto &row : ints) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(MGlobals::IntToBool(row.value), row.expected);
    }

    // The whole text must be "true" or "yes" in any letter case. The digit "1" gives 0, as do a
    // leading space and trailing letters, so the text form of a number does not convert back to a
    // flag.
    const struct
    {
        QString text;
        int expected;
    } texts[] = {{u"true"_qs, 1}, {u"TRUE"_qs, 1}, {u"Yes"_qs, 1}, {u"yes"_qs, 1}, {u"1"_qs, 0},
                 {u"no"_qs, 0},   {u"false"_qs, 0}, {QString(), 0}, {u" yes"_qs, 0}, {u"yesno"_qs, 0}};
    for (const auto &row : texts) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(MGlobals::StringToInt(row.text), row.expected);
    }
}

class MsgBox : public ::testing::Test
{
protected:
    // The responder captures the fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { platform::Dialogs::setTestResponder({}); }

    // Answers every box with `button` and keeps what was asked.
    void answerWith(platform::Dialogs::Button button)
    {
        // The button is captured by value because the responder is called after this function has
        // returned.
        platform::Dialogs::setTestResponder([this, button](const platform::Dialogs::Request &request) {
            asked.append(request);
            return platform::Dialogs::Response{button, {}};
        });
    }

    QList<platform::Dialogs::Request> asked;
};

TEST_F(MsgBox, SplitsTheTextIntoMessageAndExplanationAtCarriageReturns)
{
    // The text before the first carriage return becomes the message and the text after the run of
    // returns the explanation, so "\r\r" leaves no stray return at its start. Without a return the
    // whole text fills both parts. A line feed does not split.
    const struct
    {
        QString text;
        QString message;
        QString explanation;
    } rows[] = {
        {u"Stop the scan?\rThe results so far are kept."_qs, u"Stop the scan?"_qs, u"The results so far are kept."_qs},
        {u"Delete the template?\r\rIt can not be undone."_qs, u"Delete the template?"_qs, u"It can not be undone."_qs},
        {u"Just one line"_qs, u"Just one line"_qs, u"Just one line"_qs},
        {u"Headline\nstill headline"_qs, u"Headline\nstill headline"_qs, u"Headline\nstill headline"_qs},
    };
    answerWith(platform::Dialogs::Button::Action);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // One responder serves all the rows and keeps appending, so the list is emptied to make
        // the size check apply to this row alone.
        asked.clear();
        MGlobals::MsgBox(row.text, 36);
        ASSERT_EQ(asked.size(), 1);
        const platform::Dialogs::Request &request = asked.first();
        EXPECT_EQ(request.kind, platform::Dialogs::Kind::Message);
        EXPECT_EQ(request.message, row.message);
        EXPECT_EQ(request.explanation, row.explanation);
        EXPECT_EQ(request.icon, platform::Dialogs::Icon::Stop);
        EXPECT_EQ(request.actionCaption, u"OK"_qs);
        EXPECT_EQ(request.cancelCaption, u"Cancel"_qs);
        EXPECT_TRUE(request.alternateCaption.isEmpty());
    }
}

// The answer depends on the pressed button alone. Callers can compare with 6 and 7 whatever code
// they passed; a box closed without either button gives 0, which is neither.
TEST_F(MsgBox, ReturnsSixForOkSevenForCancelAndZeroOtherwiseWhateverTheCode)
{
    const struct
    {
        platform::Dialogs::Button pressed;
        int expected;
    } rows[] = {{platform::Dialogs::Button::Action, 6},
                {platform::Dialogs::Button::Cancel, 7},
                {platform::Dialogs::Button::None, 0}};
    for (const auto &row : rows) {
        for (int code : {36, 20, 0}) {
            SCOPED_TRACE(code);
            answerWith(row.pressed);
            EXPECT_EQ(MGlobals::MsgBox(u"Stop?\rReally."_qs, code), row.expected);
        }
    }
}

TEST(Documents, TextAndCsvTypesFilterByExtension)
{
    EXPECT_EQ(Documents::TEXT().name, u"TEXT"_qs);
    EXPECT_EQ(Documents::TEXT().macType, u"TEXT"_qs);
    EXPECT_EQ(Documents::CSV().macType, u"????"_qs);
    // The filter joins the names and then the patterns in the order given, so the order of the
    // list shows in the file dialog.
    EXPECT_EQ(Documents::filter({Documents::TEXT(), Documents::CSV()}), u"TEXT, CSV (*.txt *.csv)"_qs);

    EXPECT_TRUE(Documents::TEXT().matches(u"keywords.txt"_qs));
    EXPECT_TRUE(Documents::TEXT().matches(u"KEYWORDS.TXT"_qs));
    EXPECT_TRUE(Documents::CSV().matches(u"export.csv"_qs));
    EXPECT_FALSE(Documents::TEXT().matches(u"export.csv"_qs));
    // Only the last extension counts, so a .bak file is no text file. In the next check a bare
    // ".txt" has no name before the dot and does not match either.
    EXPECT_FALSE(Documents::TEXT().matches(u"notes.txt.bak"_qs));
    EXPECT_FALSE(Documents::TEXT().matches(u".txt"_qs));
}

// A receiver as windows write them: names compared ignoring case, unknown names ignored.
class SpyWindowStandIn final : public messenger, public MessageReceiver
{
public:
    // The result tells the sender whether the name was known. Values are added up, so a message
    // handled twice would show in the total.
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        if (!MessageNames::matches(name, MessageNames::kCheckDone))
            return false;
        checks += value.toInt();
        return true;
    }
    // The result is an empty value for known and unknown names alike, so a caller learns nothing
    // from it.
    QVariant ReceiveMessage(const QString &name, const QVariant &value) override
    {
        if (MessageNames::matches(name, MessageNames::kDirectoryPath))
            path = value.toString();
        return {};
    }
    int checks = 0;
    QString path;
};

TEST(MessageInterfaces, NamesMatchIgnoringCaseAndUnknownNamesDoNothing)
{
    SpyWindowStandIn window;
    messenger &asMessenger = window;
    MessageReceiver &asReceiver = window;

    EXPECT_TRUE(asMessenger.SendMessage(u"CHECK-DONE"_qs, 2));
    EXPECT_FALSE(asMessenger.SendMessage(u"check-undone"_qs, 5));
    asReceiver.ReceiveMessage(u"directory_path"_qs, u"/www"_qs);
    // Letter case is ignored but other characters are not: a space in place of the underscore
    // makes this an unknown name, and the path stays "/www".
    asReceiver.ReceiveMessage(u"Directory Path"_qs, u"/other"_qs);

    // The total is 2, not 7, because the value 5 came with an unknown name.
    EXPECT_EQ(window.checks, 2);
    EXPECT_EQ(window.path, u"/www"_qs);
}

} // namespace
