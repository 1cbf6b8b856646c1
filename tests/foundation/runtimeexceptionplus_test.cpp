#include <foundation/CaptainsLog.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/icLog.h>
#include <platform/RuntimeException.h>

#include <QStringList>

#include <gtest/gtest.h>

namespace {

void failInLoader()
{
    try {
        throw platform::IOException(u"disk gone"_qs, 5);
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, u"Resources.GetFile: Name: db.gldb"_qs);
    }
}

void failInPreferences()
{
    try {
        failInLoader();
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, u"Preferences.Load"_qs);
    }
}

TEST(Cascade, AppendsEachContextAndRethrowsTheSameException)
{
    try {
        failInPreferences();
        FAIL() << "Cascade returned";
    } catch (const platform::IOException &e) {
        EXPECT_EQ(RuntimeExceptionPlus::stackTrace(e), u"\nResources.GetFile: Name: db.gldb\nPreferences.Load"_qs);
        EXPECT_EQ(e.message(), u"disk gone"_qs);
        EXPECT_EQ(e.errorNumber(), 5);
        EXPECT_EQ(e.className(), u"IOException"_qs);
    } catch (...) {
        FAIL() << "the exception lost its class";
    }
}

TEST(Cascade, RethrowsTheHandledObjectItself)
{
    const platform::RuntimeException *thrown = nullptr;
    try {
        try {
            platform::NilObjectException original(u"nil"_qs);
            throw original;
        } catch (platform::RuntimeException &e) {
            thrown = &e;
            RuntimeExceptionPlus::Cascade(e, u"A.B"_qs);
        }
    } catch (platform::RuntimeException &e) {
        EXPECT_EQ(&e, thrown);
    }
}

TEST(Cascade, OutsideItsHandlerStillRaisesTheExceptionsClass)
{
    platform::XmlException kept(u"bad xml"_qs, 3);
    try {
        RuntimeExceptionPlus::Cascade(kept, u"Preferences.Load"_qs);
    } catch (const platform::XmlException &e) {
        EXPECT_EQ(RuntimeExceptionPlus::stackTrace(e), u"\nPreferences.Load"_qs);
        EXPECT_EQ(e.errorNumber(), 3);
        return;
    } catch (...) {
    }
    FAIL() << "expected an XmlException";
}

TEST(StackTrace, EmptyUntilCascadedAndSettable)
{
    platform::OutOfBoundsException e(u"index"_qs);
    EXPECT_TRUE(RuntimeExceptionPlus::stackTrace(e).isEmpty());
    RuntimeExceptionPlus::stackTrace(e, u"replaced"_qs);
    EXPECT_EQ(RuntimeExceptionPlus::stackTrace(e), u"replaced"_qs);
}

class DebugLog : public ::testing::Test
{
protected:
    void SetUp() override { RuntimeExceptionPlus::ClearDebugLog(); }
    void TearDown() override { RuntimeExceptionPlus::ClearDebugLog(); }
};

TEST_F(DebugLog, KeepsTheNewest201EntriesNewestFirst)
{
    for (int i = 1; i <= 250; ++i)
        RuntimeExceptionPlus::DebugLog(QString::number(i));
    const QStringList entries = RuntimeExceptionPlus::GetDebugLog().split(u'\n');
    ASSERT_EQ(entries.size(), 201);
    EXPECT_EQ(entries.first(), u"250"_qs);
    EXPECT_EQ(entries.last(), u"50"_qs);
}

TEST_F(DebugLog, JoinsFewEntriesNewestFirstWithNoTrailingLineEnd)
{
    EXPECT_EQ(RuntimeExceptionPlus::GetDebugLog(), QString());
    RuntimeExceptionPlus::DebugLog(u"only"_qs);
    EXPECT_EQ(RuntimeExceptionPlus::GetDebugLog(), u"only"_qs);
    RuntimeExceptionPlus::DebugLog(u"second"_qs);
    RuntimeExceptionPlus::DebugLog(u"third"_qs);
    EXPECT_EQ(RuntimeExceptionPlus::GetDebugLog(), u"third\nsecond\nonly"_qs);
}

class RecordingLog final : public icLog
{
public:
    void LogLine(const QString &line) override { lines.append(line); }
    QStringList lines;
};

TEST(CaptainsLog, KeepsEveryLineInOrderAndHandsItToTheReceiver)
{
    const qsizetype before = CaptainsLog::lines().size();
    CaptainsLog::Add(u"unheard"_qs);
    RecordingLog receiver;
    CaptainsLog::setLogger(&receiver);
    CaptainsLog::Add(u"heard"_qs);
    CaptainsLog::setLogger(nullptr);

    EXPECT_EQ(CaptainsLog::lines().mid(before), QStringList({u"unheard"_qs, u"heard"_qs}));
    EXPECT_EQ(receiver.lines, QStringList{u"heard"_qs});
}

} // namespace
