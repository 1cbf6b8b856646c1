// The report view's sandbox as root: off with one warning, and the user's own Chromium flags kept.
#include <local/reportsweb/WebEngineSandbox.h>

#include <foundation/RuntimeExceptionPlus.h>

#include <gtest/gtest.h>

namespace {

// Counts how often the phrase occurs in the debug log, which SetUp empties, so the number belongs
// to the current test alone.
int warnings()
{
    return int(RuntimeExceptionPlus::GetDebugLog().count(QStringLiteral("without Chromium's sandbox")));
}

class WebEngineSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Environment variables last as long as the process, so both are put into a known state
        // before each test, with one flag of the user's own.
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=de");
        RuntimeExceptionPlus::ClearDebugLog();
    }
};

TEST_F(WebEngineSandbox, AsRootTurnsTheSandboxOffWithOneWarning)
{
    EXPECT_TRUE(prepareWebEngineSandbox(true));
    // The repeated call has to report true again, yet add neither a second flag nor a second
    // warning.
    EXPECT_TRUE(prepareWebEngineSandbox(true));
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--lang=de --no-sandbox");
    EXPECT_EQ(warnings(), 1);
}

TEST_F(WebEngineSandbox, AsAUserChangesNothing)
{
    EXPECT_FALSE(prepareWebEngineSandbox(false));
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--lang=de");
    EXPECT_EQ(warnings(), 0);
}

TEST_F(WebEngineSandbox, FlagsAreAddedOnce)
{
    // Starting from an unset variable also shows that the first flag gets no leading space.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    addChromiumFlag("--disable-gpu");
    addChromiumFlag("--disable-gpu");
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu");
}

} // namespace
