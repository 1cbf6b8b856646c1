/*
 * Checks how site profiles are read from the settings and written back. XML text is decoded by
 * Preferences, and its Site_Profiles value goes to SiteProfiles::Read, which gives one
 * SiteProfileSettings for each entry, marked as stored or not. The cases cover two ways of nesting
 * the values, damaged entries, the choice of a usable default file name, a full save and reload,
 * and the naming of new profiles. The decoders must be registered before any of this, as the rules
 * inside a profile are decoded from their own elements.
 */
#include <prefs/SiteProfile.h>

#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>
#include <foundation/TransportableDictionary.h>

#include <gtest/gtest.h>

namespace {

class SiteProfilesTest : public ::testing::Test
{
protected:
    // Needed once before the cases, or the FileFilter elements in the XML would not become rules.
    static void SetUpTestSuite() { SiteProfiles::RegisterDecoders(); }

    // A settings file holding one "Site_Profiles" value written as XML.
    static QList<SiteProfileSettings> readSettings(const QString &profilesXml)
    {
        const QString text = QStringLiteral("<?xml version=\"1.0\"?><TransportableItem><dictionary><item><key>Site_Profiles</key>%1</item>"
                                            "</dictionary></TransportableItem>")
                                 .arg(profilesXml);
        const auto settings = Preferences::DecodeSettings(text.toUtf8());
        // The XML spells the key "Site_Profiles", so this lookup also relies on keys being found
        // in any letter case.
        return SiteProfiles::Read(settings->Value(QStringLiteral("site_profiles")));
    }
    // Builds the XML of one rule. The arguments fill %1, %2 and %3 by number, not by place, so the
    // filter lands in the last child. The text is not escaped and must hold no markup.
    static QString rule(int filter, int condition, const QString &text)
    {
        return QStringLiteral("<FileFilter><Condition>%2</Condition><ConditionText>%3</ConditionText><Filter>%1</Filter></FileFilter>")
            .arg(filter)
            .arg(condition)
            .arg(text);
    }
};

// Here the profile's SiteFilters entry is a dictionary, and the list of rules is a second
// SiteFilters entry inside it, next to the other settings.
TEST_F(SiteProfilesTest, ThreeLevelForm)
{
    const auto profiles = readSettings(QStringLiteral(
        "<dictionary>"
        "<item><key>Shop</key><dictionary><item><key>SiteFilters</key><dictionary>"
        "<item><key>SiteFilters</key><array>%1%2</array></item>"
        "<item><key>Variables</key><array><string>sid</string><string>utm_source</string></array></item>"
        "<item><key>defaultFileName</key><string>default.htm</string></item>"
        "<item><key>relinkFiles</key><boolean>0</boolean></item>"
        "</dictionary></item></dictionary></item>"
        "<item><key>Blog</key><dictionary></dictionary></item>"
        "</dictionary>")
                                          .arg(rule(1, 1, QStringLiteral("images")), rule(2, 1, QStringLiteral("/cart/"))));
    ASSERT_EQ(profiles.size(), 2);
    const SiteProfileSettings &shop = profiles[0];
    EXPECT_EQ(shop.name, QStringLiteral("Shop"));
    EXPECT_TRUE(shop.stored);
    // Asserted because the next line reads the first rule.
    ASSERT_EQ(shop.filters.size(), 2u);
    EXPECT_EQ(shop.filters[0]->GetDisplayString(), QStringLiteral("Parent Directory contains 'images'"));
    EXPECT_EQ(shop.variables, QStringList({QStringLiteral("sid"), QStringLiteral("utm_source")}));
    EXPECT_EQ(shop.defaultFileName, QStringLiteral("default.htm"));
    EXPECT_FALSE(shop.relinkFiles);
    // The second rule, a full URL containing "/cart/", matches in another letter case. The next
    // URL has neither "/cart/" nor a parent with "images" in it.
    EXPECT_TRUE(shop.excludesURL(QStringLiteral("http://shop.example/CART/x.html")));
    EXPECT_FALSE(shop.excludesURL(QStringLiteral("http://shop.example/a/x.html")));
    // An entry without settings: never stored, the download's defaults.
    const SiteProfileSettings &blog = profiles[1];
    EXPECT_EQ(blog.name, QStringLiteral("Blog"));
    EXPECT_FALSE(blog.stored);
    EXPECT_TRUE(blog.filters.empty());
    EXPECT_EQ(blog.effectiveDefaultFileName(), QStringLiteral("index.html"));
    // Relinking is on when nothing is stored, which is why the shop entry stores 0 to show that
    // the value is read.
    EXPECT_TRUE(blog.relinkFiles);
}

// In this form SiteFilters is the rule list itself, and the other settings lie beside it in the
// profile's dictionary. The keys "variables" and "DEFAULTFILENAME" are found in spite of their
// case.
TEST_F(SiteProfilesTest, TwoLevelFormWithLowerCaseVariables)
{
    const auto profiles = readSettings(QStringLiteral(
        "<dictionary><item><key>Docs</key><dictionary>"
        "<item><key>SiteFilters</key><array>%1</array></item>"
        "<item><key>variables</key><array><string>lang</string></array></item>"
        "<item><key>DEFAULTFILENAME</key><string>home.html</string></item>"
        "</dictionary></item></dictionary>")
                                          .arg(rule(0, 0, QStringLiteral("print.html"))));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_TRUE(profiles[0].stored);
    ASSERT_EQ(profiles[0].filters.size(), 1u);
    EXPECT_TRUE(profiles[0].excludesURL(QStringLiteral("http://docs.example/a/PRINT.html")));
    EXPECT_EQ(profiles[0].variables, QStringList(QStringLiteral("lang")));
    EXPECT_EQ(profiles[0].effectiveDefaultFileName(), QStringLiteral("home.html"));
    EXPECT_TRUE(profiles[0].relinkFiles);
}

TEST_F(SiteProfilesTest, DamagedProfilesAreReadAsFarAsTheyGo)
{
    // Wrong types everywhere: a string for the rule list, numbers among the rules and the variables, a
    // boolean for the file name, a string for relinking; an entry that is no dictionary; unknown elements.
    const auto profiles = readSettings(QStringLiteral(
        "<dictionary>"
        "<item><key>A</key><dictionary><item><key>SiteFilters</key><dictionary>"
        "<item><key>SiteFilters</key><array><integer>4</integer>%1<Unknown/></array></item>"
        "<item><key>Variables</key><array><integer>3</integer><string>ok</string></array></item>"
        "<item><key>defaultFileName</key><boolean>1</boolean></item>"
        "<item><key>relinkFiles</key><string>false</string></item>"
        "</dictionary></item></dictionary></item>"
        "<item><key>B</key><string>not a profile</string></item>"
        "<item><key>C</key><dictionary><item><key>SiteFilters</key><string>x</string></item></dictionary></item>"
        "<item><key>D</key><dictionary><item><key>SiteFilters</key><dictionary>"
        "<item><key>defaultFileName</key><string>../../etc/passwd</string></item></dictionary></item></dictionary></item>"
        "</dictionary>")
                                          .arg(rule(2, 1, QStringLiteral("x"))));
    // Damage does not remove an entry: all four names are listed, so the indexes below follow the
    // XML.
    ASSERT_EQ(profiles.size(), 4);
    EXPECT_TRUE(profiles[0].stored);
    // The integer and the unknown element are passed over, and the one real rule is kept.
    EXPECT_EQ(profiles[0].filters.size(), 1u);
    EXPECT_EQ(profiles[0].variables, QStringList(QStringLiteral("ok")));
    EXPECT_EQ(profiles[0].defaultFileName, QStringLiteral("index.html"));
    // The text "false" is not a boolean, so it is ignored and the default stays on.
    EXPECT_TRUE(profiles[0].relinkFiles);
    // B is a plain string and C has a string where its settings should be, so both count as never
    // stored.
    EXPECT_FALSE(profiles[1].stored);
    EXPECT_FALSE(profiles[2].stored);
    EXPECT_TRUE(profiles[3].stored);
    // D is well formed and counts as stored, but its file name is a path, so index.html is used
    // instead.
    EXPECT_EQ(profiles[3].effectiveDefaultFileName(), QStringLiteral("index.html"));

    // A value that is no dictionary and a null value both give an empty list.
    EXPECT_TRUE(readSettings(QStringLiteral("<string>profiles</string>")).isEmpty());
    EXPECT_TRUE(SiteProfiles::Read(nullptr).isEmpty());
}

// Outer spaces are trimmed first, and what is left must be one plain name. Empty text, either kind
// of slash, "." and ".." fall back to index.html, while "..x.html" is accepted because only the
// exact dot names are refused.
TEST_F(SiteProfilesTest, DefaultFileNameMustBeOneFileName)
{
    const struct
    {
        const char *stored;
        const char *used;
    } cases[] = {{"default.htm", "default.htm"}, {" home.html ", "home.html"}, {"", "index.html"},   {"   ", "index.html"},
                 {"a/b.html", "index.html"},     {"a\\b.html", "index.html"},   {"..", "index.html"}, {".", "index.html"},
                 {"../x", "index.html"},         {"..x.html", "..x.html"}};
    for (const auto &c : cases) {
        SiteProfileSettings profile;
        profile.defaultFileName = QString::fromUtf8(c.stored);
        EXPECT_EQ(profile.effectiveDefaultFileName(), QString::fromUtf8(c.used)) << c.stored;
    }
    SiteProfileSettings withNul;
    // Built from parts, because a C string like those in the table would end at the zero character
    // and lose the "b".
    withNul.defaultFileName = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(withNul.effectiveDefaultFileName(), QStringLiteral("index.html"));
}

TEST_F(SiteProfilesTest, WrittenSettingsReadBackThroughTheSettingsFile)
{
    // Starts from empty preferences, so that only the table made below is under test.
    Preferences::Reset();
    Preferences::TestSetup();
    auto table = std::make_shared<TransportableDictionary>();
    auto entry = std::make_shared<TransportableDictionary>();
    // The settings go under the profile's SiteFilters key, which gives the nested form. The file
    // name and the false for relinking differ from the defaults, so a lost value would show.
    entry->setValue(QString::fromLatin1(SiteProfiles::kSiteFilters),
                    SiteProfiles::MakeSettings({std::make_shared<FileFilter>(1, 0, QStringLiteral("a&b<\"é\""))},
                                               {QStringLiteral("sid")}, QStringLiteral("start.html"), false));
    // The profile name is a key in the saved XML, so its markup characters must survive escaping
    // as well.
    table->setValue(QStringLiteral("Ünï & <co>"), entry);
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
    const QByteArray saved = TransportManager::SaveUtf8(*Preferences::MyDict());
    // Cleared after the bytes are taken, so what is read back can come only from them.
    Preferences::Reset();

    const auto back = Preferences::DecodeSettings(saved);
    const auto profiles = SiteProfiles::Read(back->Value(QStringLiteral("Site_Profiles")));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].name, QStringLiteral("Ünï & <co>"));
    ASSERT_EQ(profiles[0].filters.size(), 1u);
    EXPECT_EQ(profiles[0].filters[0]->ConditionText, QStringLiteral("a&b<\"é\""));
    EXPECT_EQ(profiles[0].variables, QStringList(QStringLiteral("sid")));
    EXPECT_EQ(profiles[0].defaultFileName, QStringLiteral("start.html"));
    EXPECT_FALSE(profiles[0].relinkFiles);
}

// Counts up from 1 to the first number not in use, ignoring case. "new profile 1" takes 1 and 3 is
// taken too, so the gap at 2 is used. Neither the length of the list nor its highest number
// matters: with "New Profile 4" among three names, 1 is still free.
TEST_F(SiteProfilesTest, FreeProfileNameTakesTheFirstFreeNumber)
{
    EXPECT_EQ(SiteProfiles::FreeProfileName({}), QStringLiteral("New Profile 1"));
    EXPECT_EQ(SiteProfiles::FreeProfileName({QStringLiteral("new profile 1"), QStringLiteral("New Profile 3")}), QStringLiteral("New Profile 2"));
    EXPECT_EQ(SiteProfiles::FreeProfileName({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("New Profile 4")}),
              QStringLiteral("New Profile 1"));
}

} // namespace
