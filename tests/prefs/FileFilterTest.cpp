/*
 * Checks the rules that exclude URLs and files, and the set that asks many of them at once. A rule
 * is a Filter (0 file name, 1 parent directory, 2 full URL), a Condition (0 is, 1 contains) and a
 * text. The cases follow it from XML through display and matching, then compare FileFilterSet with
 * asking the same rules one by one. Decoding needs the decoders registered first, which the
 * fixture does once for its suite. The set shares the rule objects with the test, so edits made
 * there must count in its next answer.
 */
#include <prefs/FileFilter.h>
#include <prefs/FileFilterSet.h>
#include <prefs/SiteProfile.h>

#include <foundation/TransportManager.h>
#include <foundation/TransportableArray.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileFilterTest : public ::testing::Test
{
protected:
    // Without this registration the decoder would not know the FileFilter and SiteProfile elements
    // that the cases feed it.
    static void SetUpTestSuite() { SiteProfiles::RegisterDecoders(); }

    static TransportableItemPtr decode(const QString &elementText)
    {
        // The text goes in unescaped, so callers must pass well-formed XML.
        const XmlDocPtr doc = TransportManager::ParseXML(QStringLiteral("<TransportableItem>%1</TransportableItem>").arg(elementText).toUtf8());
        return TransportManager::DecodeTransportableItem(doc.get());
    }
    // Gives null when the decoded item is of another type, so callers assert the result before
    // using it.
    static FileFilterPtr decodeFilter(const QString &elementText) { return std::dynamic_pointer_cast<FileFilter>(decode(elementText)); }
};

// Both numbers start at 0, which stands for "File Name" and "is", so a new rule already has a
// complete display string.
TEST_F(FileFilterTest, NewRuleIsFileNameIsEmpty)
{
    const FileFilter rule;
    EXPECT_EQ(rule.Filter, 0);
    EXPECT_EQ(rule.Condition, 0);
    EXPECT_TRUE(rule.ConditionText.isEmpty());
    EXPECT_EQ(rule.GetDisplayString(), QStringLiteral("File Name is ''"));
    EXPECT_EQ(rule.Type(), 0);
}

TEST_F(FileFilterTest, DisplayStrings)
{
    EXPECT_EQ(FileFilter(1, 1, QStringLiteral("images")).GetDisplayString(), QStringLiteral("Parent Directory contains 'images'"));
    EXPECT_EQ(FileFilter(2, 0, QStringLiteral("x")).GetDisplayString(), QStringLiteral("Full URL is 'x'"));
    // A number outside the known range drops its words together with the space: filter 7 leaves
    // "contains 'x'", and condition 9 below leaves "File Name 'x'".
    EXPECT_EQ(FileFilter(7, 1, QStringLiteral("x")).GetDisplayString(), QStringLiteral("contains 'x'"));
    EXPECT_EQ(FileFilter(0, 9, QStringLiteral("x")).GetDisplayString(), QStringLiteral("File Name 'x'"));
}

TEST_F(FileFilterTest, ElementRoundTripKeepsAwkwardTexts)
{
    // Markup characters, letters outside ASCII, an empty text, and outer spaces that trimming
    // would lose.
    for (const QString &text : {QStringLiteral("a&b<c>\"d'e"), QStringLiteral("Ünïcødé/日本"), QString(), QStringLiteral("  spaced  ")}) {
        auto rule = std::make_shared<FileFilter>(2, 1, text);
        TransportableArray array;
        array.Append(rule);
        const QString saved = TransportManager::Save(array);
        // The search string also fixes the order in which the children are written, with Condition
        // before ConditionText.
        EXPECT_NE(saved.indexOf(QStringLiteral("<FileFilter><Condition>1</Condition><ConditionText>")), -1) << saved.toStdString();
        const XmlDocPtr doc = TransportManager::ParseXML(saved.toUtf8());
        auto back = std::dynamic_pointer_cast<TransportableArray>(TransportManager::DecodeTransportableItem(doc.get()));
        // Asserted because the next lines go through the pointer; a failed cast gives null.
        ASSERT_TRUE(back);
        ASSERT_EQ(back->Count(), 1);
        auto read = std::dynamic_pointer_cast<FileFilter>(back->Item(0));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Filter, 2);
        EXPECT_EQ(read->Condition, 1);
        EXPECT_EQ(read->ConditionText, text);
    }
    // Negative values are written with their sign and read back.
    const XmlNodePtr element = FileFilter(-3, -1, QStringLiteral("t")).AsXMLElement();
    FileFilter read;
    // Fills an existing rule from the element, in place of the defaults it was made with.
    read.Constructor(element.get());
    EXPECT_EQ(read.Filter, -3);
    EXPECT_EQ(read.Condition, -1);
}

// Children are found by name in any letter case and any order, and unknown ones are skipped. A
// missing child, a value that is no number such as "abc", or a number wrapped in a further element
// reads as 0.
TEST_F(FileFilterTest, ReadingIgnoresOrderCaseStrangersAndEmptyChildren)
{
    struct Case
    {
        const char *xml;
        int filter;
        int condition;
        const char *text;
    } cases[] = {
        {"<FileFilter><Filter>1</Filter><ConditionText>img</ConditionText><Condition>1</Condition></FileFilter>", 1, 1, "img"},
        {"<filefilter><FILTER>2</FILTER><conditiontext>x</conditiontext><other>9</other><CONDITION>1</CONDITION></filefilter>", 2, 1, "x"},
        {"<FileFilter><Condition>1</Condition><ConditionText></ConditionText><Filter>1</Filter></FileFilter>", 1, 1, ""},
        {"<FileFilter><Condition>abc</Condition><Filter>2</Filter></FileFilter>", 2, 0, ""},
        {"<FileFilter><Filter>1</Filter><Filter>2</Filter></FileFilter>", 2, 0, ""}, // the later child wins
        {"<FileFilter><Filter><b>2</b></Filter><ConditionText>t</ConditionText></FileFilter>", 0, 0, "t"},
        {"<FileFilter/>", 0, 0, ""},
    };
    for (const Case &c : cases) {
        const FileFilterPtr rule = decodeFilter(QString::fromUtf8(c.xml));
        ASSERT_TRUE(rule) << c.xml;
        EXPECT_EQ(rule->Filter, c.filter) << c.xml;
        EXPECT_EQ(rule->Condition, c.condition) << c.xml;
        EXPECT_EQ(rule->ConditionText, QString::fromUtf8(c.text)) << c.xml;
    }
    FileFilter fromNull(2, 1, QStringLiteral("x"));
    // A null element does not leave the old values: 2, 1 and "x" go back to 0, 0 and the empty
    // text.
    fromNull.Constructor(nullptr);
    EXPECT_EQ(fromNull.GetDisplayString(), QStringLiteral("File Name is ''"));
}

// The element decodes to a SiteProfile, but its content is dropped, and it gives no element to
// write back.
TEST_F(FileFilterTest, SiteProfileElementIsEmptyWhateverItHolds)
{
    const TransportableItemPtr value = decode(QStringLiteral("<SiteProfile><SiteFilters>x</SiteFilters></SiteProfile>"));
    ASSERT_TRUE(std::dynamic_pointer_cast<SiteProfile>(value));
    EXPECT_EQ(value->Type(), 0);
    EXPECT_EQ(value->AsXMLElement(), nullptr);
}

TEST_F(FileFilterTest, UrlTests)
{
    // A file name keeps its query, so "index.html?x=1" is not "index.html". The parent is found
    // without the query: "a.png?p=x/y" still has the parent "images", the last folder only. Case
    // is ignored letter by letter: "é" matches "É", but "ß" does not match "SS".
    struct Case
    {
        int filter;
        int condition;
        const char *text;
        const char *url;
        bool excluded;
    } cases[] = {
        {0, 0, "index.html", "http://example.com/INDEX.HTML", true},
        {0, 0, "index.html", "http://example.com/a/Index.Html", true},
        {0, 0, "index.html", "http://example.com/index.html?x=1", false},
        {0, 0, "index.html", "http://example.com/a/", false},
        {0, 1, "prod", "http://example.com/a/Product.php?id=2", true},
        {1, 0, "images", "http://example.com/IMAGES/a.png", true},
        {1, 0, "images", "http://example.com/images/sub/a.png", false},
        {1, 0, "images", "http://example.com/images/a.png?p=x/y", true},
        {1, 1, "www", "http://www.example.com/a.png", false},      // root of a "www." host: no parent
        {1, 0, "example.com", "http://example.com/a.png", true},   // root of another host: the host
        {2, 1, "/blog/", "http://example.com/BLOG/post.html", true},
        {2, 1, "/blog/", "http://example.com/blogs/post.html", false},
        {2, 0, "http://example.com/", "HTTP://EXAMPLE.COM/", true},
        {2, 1, "ß", "http://example.com/STRASSE", false},
        {2, 1, "é", "http://example.com/CAFÉ", true},
        {2, 1, "/x", "http://e.com/ÄÖ/x", true},
        {7, 1, "a", "http://example.com/a", false},                 // no such part: the empty text
        {2, 5, "a", "http://example.com/a", false},                 // no such condition
        {2, 1, "", "http://example.com/a", false},                  // an empty text matches nothing
        {0, 0, "", "http://example.com/a/", false},
        {1, 0, "", "http://example.com/a/b", false},
    };
    for (const Case &c : cases) {
        const FileFilter rule(c.filter, c.condition, QString::fromUtf8(c.text));
        EXPECT_EQ(rule.DoExcludeURL(QString::fromUtf8(c.url)), c.excluded)
            << c.filter << " " << c.condition << " '" << c.text << "' " << c.url;
    }
    // A null URL is not excluded, even by a rule for the full URL.
    EXPECT_FALSE(FileFilter(2, 1, QStringLiteral("a")).DoExcludeURL(QString()));
}

TEST_F(FileFilterTest, ChangedTextIsUsedAtOnce)
{
    // The first question is asked before the change, so anything the rule had prepared from the
    // old text must give way to the new one.
    FileFilter rule(2, 1, QStringLiteral("/blog/"));
    EXPECT_TRUE(rule.DoExcludeURL(QStringLiteral("http://e.com/blog/a")));
    rule.ConditionText = QStringLiteral("/news/");
    EXPECT_FALSE(rule.DoExcludeURL(QStringLiteral("http://e.com/blog/a")));
    EXPECT_TRUE(rule.DoExcludeURL(QStringLiteral("http://e.com/NEWS/a")));
}

TEST_F(FileFilterTest, FileTests)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Images")));
    // The names on disk differ in case from the rule texts below, so a match shows that case is
    // ignored for files too.
    QFile file(dir.path() + QStringLiteral("/Images/Logo.PNG"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const platform::FolderItem logo(file.fileName());
    const platform::FolderItem images(dir.path() + QStringLiteral("/Images"));

    EXPECT_TRUE(FileFilter(0, 0, QStringLiteral("logo.png")).DoExcludeFile(logo));
    EXPECT_TRUE(FileFilter(1, 0, QStringLiteral("images")).DoExcludeFile(logo));
    // The folder's own name does not count as its parent, which here is the temporary directory.
    EXPECT_FALSE(FileFilter(1, 0, QStringLiteral("images")).DoExcludeFile(images));
    EXPECT_TRUE(FileFilter(2, 1, QStringLiteral("/images/logo")).DoExcludeFile(logo));
    // A folder's path ends with "/".
    EXPECT_TRUE(FileFilter(2, 1, QStringLiteral("images/")).DoExcludeFile(images));
    // Only folders get the closing slash, so the same kind of text fails for a file.
    EXPECT_FALSE(FileFilter(2, 1, QStringLiteral("logo.png/")).DoExcludeFile(logo));
    // No parent folder: every Parent Directory rule excludes; a nil item nothing.
    const platform::FolderItem root(QStringLiteral("/"));
    ASSERT_TRUE(root.Parent().isNull());
    EXPECT_TRUE(FileFilter(1, 0, QStringLiteral("anything")).DoExcludeFile(root));
    EXPECT_FALSE(FileFilter(0, 1, QStringLiteral("a")).DoExcludeFile(platform::FolderItem()));
}

} // namespace

namespace {

// The set answers as asking every rule in turn does, whatever mix of rules and URLs.
TEST(FileFilterSetTest, AnswersAsAskingEachRule)
{
    // Contains rules with ASCII, accented, one-letter and empty texts stand beside rules that
    // compare a whole parent, name or URL, so the set has to get every kind right together.
    std::vector<FileFilterPtr> rules = {
        std::make_shared<FileFilter>(2, 1, QStringLiteral("/Cart/")),   std::make_shared<FileFilter>(2, 1, QStringLiteral("sessionid=")),
        std::make_shared<FileFilter>(2, 1, QStringLiteral("q")),        std::make_shared<FileFilter>(2, 1, QString()),
        std::make_shared<FileFilter>(2, 1, QStringLiteral("café")),     std::make_shared<FileFilter>(1, 0, QStringLiteral("images")),
        std::make_shared<FileFilter>(0, 0, QStringLiteral("print.html")), std::make_shared<FileFilter>(2, 0, QStringLiteral("http://e.com/x")),
        std::make_shared<FileFilter>(2, 1, QStringLiteral("kit")),
    };
    // "/car" and "/ca" end partway through the rule text "/Cart/". The Kelvin sign is a separate
    // character whose lower case is a plain k, which matters for the rule "kit".
    const QStringList urls = {QStringLiteral("http://e.com/CART/a.html"),      QStringLiteral("http://e.com/a.html?SessionID=1"),
                              QStringLiteral("http://e.com/Q"),                QStringLiteral("http://e.com/CAFÉ/menu.html"),
                              QStringLiteral("http://e.com/Images/logo.png"), QStringLiteral("http://e.com/a/PRINT.HTML"),
                              QStringLiteral("HTTP://E.COM/X"),                QStringLiteral("http://e.com/\u212Aits.html"), // Kelvin sign
                              QStringLiteral("http://e.com/blog/post.html"),   QString(),
                              QStringLiteral("/car"),                          QStringLiteral("http://e.com/ca")};
    // The yardstick for the set: a URL is excluded as soon as one rule excludes it.
    const auto each = [&rules](const QString &url) {
        return std::any_of(rules.begin(), rules.end(), [&url](const FileFilterPtr &r) { return r->DoExcludeURL(url); });
    };
    FileFilterSet set(rules);
    for (const QString &url : urls)
        EXPECT_EQ(set.ExcludesURL(url), each(url)) << url.toStdString();
    // Fixed answers as well, because the set and the rules could agree and both be wrong.
    EXPECT_FALSE(set.ExcludesURL(QStringLiteral("http://e.com/blog/post.html")));
    EXPECT_TRUE(set.ExcludesURL(QStringLiteral("http://e.com/CART/a.html")));

    // A rule changed after the set was made counts at the next question.
    rules[0]->ConditionText = QStringLiteral("/blog/");
    // The set was not rebuilt; it sees the new text through the shared rule.
    EXPECT_TRUE(set.ExcludesURL(QStringLiteral("http://e.com/blog/post.html")));
    EXPECT_FALSE(set.ExcludesURL(QStringLiteral("http://e.com/CART/a.html")));
    // With "is" the whole URL would have to equal "/blog/", so the post is no longer excluded.
    rules[0]->Condition = 0;
    EXPECT_FALSE(set.ExcludesURL(QStringLiteral("http://e.com/blog/post.html")));
    // The full comparison again, now that a rule has changed both its text and its condition.
    for (const QString &url : urls)
        EXPECT_EQ(set.ExcludesURL(url), each(url)) << url.toStdString();
}

} // namespace
