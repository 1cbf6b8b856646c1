// Edit > Preferences... through the shell: the window the application registers at start, and the
// site profiles' rules read back from the settings file as the application reads it.
#include "ShellFixture.h"

#include <foundation/Preferences.h>
#include <prefs/SiteProfile.h>
#include <prefs/ui/WNDPreferences.h>

#include <QFile>

// Both tests work through the fixture's running application. The first chooses the menu item
// twice, checks that one window serves both choices, and then that closing destroys it. The second
// writes a settings file by hand, resets the preferences and loads them again, so a stored rule
// passes through the real reader before a URL is tried against it.
TEST_F(ShellTest, PreferencesOpensOnceAtGeneral)
{
    bar().enableItems();
    ASSERT_TRUE(item("EditPreferences").Enabled());
    EXPECT_TRUE(bar().choose(item("EditPreferences")));
    ASSERT_TRUE(WNDPreferences::hasInstance());
    WNDPreferences *window = WNDPreferences::Instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentPane(), 0);
    EXPECT_EQ(window->width(), 630);
    EXPECT_EQ(window->contentHeight(), 179);
    // Leaves pane 0, so that the second menu choice has something to put back.
    window->Show(2);
    EXPECT_TRUE(bar().choose(item("EditPreferences")));
    EXPECT_EQ(WNDPreferences::Instance(), window) << "no second window";
    EXPECT_EQ(window->currentPane(), 0);
    window->close();
    // The closed window is destroyed by a posted delete, and no event loop runs here to deliver
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WNDPreferences::hasInstance());
    EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("Check_Version"), false));
}

TEST_F(ShellTest, StoredRulesAreReadBackAtStart)
{
    const platform::FolderItem file = Preferences::GetPreferencesFile();
    ASSERT_FALSE(file.isNull());
    QFile out(file.NativePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TransportableItem><dictionary><item><key>Site_Profiles</key><dictionary>"
              "<item><key>Docs</key><dictionary><item><key>SiteFilters</key><dictionary><item><key>SiteFilters</key><array>"
              "<FileFilter><Condition>1</Condition><ConditionText>/print/</ConditionText><Filter>2</Filter></FileFilter>"
              "</array></item></dictionary></item></dictionary></item></dictionary></item></dictionary></TransportableItem>\n");
    out.close();
    // Reset first, so that the profiles checked below come from the file just written.
    Preferences::Reset();
    ASSERT_TRUE(Preferences::Load());
    const auto profiles = SiteProfiles::Load();
    ASSERT_EQ(profiles.size(), 1);
    ASSERT_EQ(profiles[0].filters.size(), 1u);
    // The rule holds /print/ and the URL /PRINT/: the match must ignore case.
    EXPECT_TRUE(profiles[0].excludesURL(QStringLiteral("https://docs.example/PRINT/a.html")));
}
