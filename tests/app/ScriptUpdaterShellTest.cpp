// Help > Update Search Engine Scripts... and the local window's opener: the script update window the
// application registers at start, once.
#include "ShellFixture.h"

#include <local/window/LocalWindowOpeners.h>
#include <research/scriptsui/WNDUpdateSearchEngines.h>

TEST_F(ShellTest, TheScriptUpdaterOpensOnceFromTheHelpMenuAndTheLocalWindow)
{
    bar().enableItems();
    ASSERT_TRUE(item("HelpUpdateSearchEngineScripts").Enabled());
    EXPECT_TRUE(bar().choose(item("HelpUpdateSearchEngineScripts")));
    WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Update Search Engines"));
    ASSERT_TRUE(LocalWindowOpeners::instance().scriptUpdater);
    LocalWindowOpeners::instance().scriptUpdater();
    EXPECT_EQ(WNDUpdateSearchEngines::existing(), window) << "no second window";
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WNDUpdateSearchEngines::existing(), nullptr);
}
