#include "EditorTestSupport.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/SafeFile.h>

#include <QTemporaryDir>

#include <cerrno>

#include <limits>

#include <gtest/gtest.h>

namespace {

QString document(const QString &version, const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<highlightDefinition%1>%2</highlightDefinition>")
        .arg(version.isNull() ? QString() : QStringLiteral(" version=\"%1\"").arg(version), body);
}

const QString okContexts = QStringLiteral(
    "<name>T</name><contexts defaultColor=\"#0\" caseSensitive=\"no\">"
    "<highlightContext name=\"c\" highlightColor=\"#236E25\"><entryRegEx>x+</entryRegEx></highlightContext></contexts>");

bool loads(const QString &text)
{
    HighlightDefinition def;
    return def.loadFromXml(text);
}

} // namespace

TEST(SyntaxXml, OurDefinitionsLoad)
{
    const HighlightDefinitionPtr html = loadSyntax(QStringLiteral("html.xml"));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->Name(), QStringLiteral("HTML"));
    EXPECT_FALSE(html->CaseSensitive());
    ASSERT_EQ(html->blockStartMarkers().size(), 1u);
    EXPECT_EQ(html->blockStartMarkers().front().second, 1);
    const auto contexts = html->Contexts();
    ASSERT_FALSE(contexts.empty());
    EXPECT_EQ(contexts.front()->Name(), QStringLiteral("Comment"));
    ASSERT_EQ(contexts.front()->Contexts().size(), 1u);
    EXPECT_EQ(contexts.front()->Contexts().front()->BackgroundColor(), 0xFFFF00u);
    EXPECT_TRUE(html->Keywords().contains(QStringLiteral("TODO")));

    const HighlightDefinitionPtr css = loadSyntax(QStringLiteral("css.xml"));
    ASSERT_TRUE(css);
    EXPECT_EQ(css->Name(), QStringLiteral("CSS"));
    const HighlightDefinitionPtr js = loadSyntax(QStringLiteral("javascript.xml"));
    ASSERT_TRUE(js);
    EXPECT_TRUE(js->CaseSensitive());
    EXPECT_EQ(js->Symbols().size(), 3u);
}

TEST(SyntaxXml, VersionsAndRefusals)
{
    EXPECT_TRUE(loads(document(QStringLiteral("1.2"), okContexts)));
    EXPECT_TRUE(loads(document(QString(), okContexts)));
    EXPECT_TRUE(loads(document(QStringLiteral("1.1"), okContexts)));
    EXPECT_FALSE(loads(document(QStringLiteral("1.3"), okContexts)));
    EXPECT_FALSE(loads(document(QStringLiteral("2"), okContexts)));
    EXPECT_FALSE(loads(QStringLiteral("<!-- before -->") + document(QStringLiteral("1.2"), okContexts)));
    EXPECT_FALSE(loads(QStringLiteral("<highlightDefinition><name>unclosed</highlightDefinition>")));
    EXPECT_FALSE(loads(document(QStringLiteral("1.2"), QStringLiteral("<name></name>"))));
    const QString context = QStringLiteral(
        "<contexts><highlightContext name=\"c\">%1</highlightContext></contexts>");
    EXPECT_FALSE(loads(document(QStringLiteral("1.2"), context.arg(QStringLiteral("<startRegEx/><endRegEx>b</endRegEx>")))));
    RuntimeExceptionPlus::ClearDebugLog();
    EXPECT_FALSE(loads(document(QStringLiteral("1.2"), context.arg(QStringLiteral("<entryRegEx>(unclosed</entryRegEx>")))));
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("missing closing parenthesis")))
        << RuntimeExceptionPlus::GetDebugLog().toStdString(); // PCRE2's own message
    EXPECT_FALSE(loads(document(QStringLiteral("1.2"), context.arg(QString())))); // no pattern at all
    EXPECT_FALSE(loads(document(QStringLiteral("1.2"), QStringLiteral("<blockStartMarker>([</blockStartMarker>"))));
}

TEST(SyntaxXml, BlockIndentBeyondTheIntRangeIsClamped)
{
    struct Row
    {
        const char *indent;
        int expected;
    };
    for (const Row &row : {Row{"2", 2}, Row{"-1.9", -1}, Row{"1e12", std::numeric_limits<int>::max()},
                           Row{"-1e12", std::numeric_limits<int>::min()}, Row{"x", 0}}) {
        HighlightDefinition def;
        ASSERT_TRUE(def.loadFromXml(document(QStringLiteral("1.2"),
                                             QStringLiteral("<blockStartMarker indent=\"%1\">a</blockStartMarker><blockEndMarker>b</blockEndMarker>")
                                                 .arg(QString::fromLatin1(row.indent)))))
            << row.indent;
        ASSERT_EQ(def.blockStartMarkers().size(), 1u);
        EXPECT_EQ(def.blockStartMarkers().front().second, row.expected) << row.indent;
    }
}

TEST(SyntaxXml, AttributesFlagsAndColours)
{
    HighlightDefinition def;
    ASSERT_TRUE(def.loadFromXml(document(QStringLiteral("1.2"), QStringLiteral(
        "<contexts defaultColor=\"#1A1AA6\" caseSensitive=\"YES\">"
        "<highlightContext name=\"a\" highlightColor=\"#0\" backgroundColor=\"#0\" bold=\"TRUE\" italic=\"1\" underline=\"\">"
        "<keywords><!-- skipped --><string>alpha</string><anything>beta</anything></keywords></highlightContext>"
        "</contexts>"))));
    EXPECT_TRUE(def.CaseSensitive());
    EXPECT_EQ(def.DefaultColor(), 0x1A1AA6u);
    const HighlightContextPtr a = def.Contexts().front();
    EXPECT_TRUE(a->caseSensitive());
    EXPECT_FALSE(a->HasBackgroundColor());
    EXPECT_TRUE(a->Bold());
    EXPECT_FALSE(a->Italic());
    EXPECT_FALSE(a->Underline());
    EXPECT_EQ(a->keywords(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    const QString written = def.toXml();
    EXPECT_TRUE(written.contains(QStringLiteral("highlightColor=\"#0\""))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("backgroundColor")));
    EXPECT_TRUE(written.contains(QStringLiteral("defaultColor=\"#1A1AA6\" caseSensitive=\"yes\"")));
}

TEST(SyntaxXml, WriteThenReadRoundTrips)
{
    for (const char *file : {"html.xml", "css.xml", "javascript.xml"}) {
        const HighlightDefinitionPtr def = loadSyntax(QString::fromUtf8(file));
        ASSERT_TRUE(def) << file;
        const QString once = def->toXml();
        EXPECT_TRUE(once.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << file;
        EXPECT_TRUE(once.contains(QStringLiteral("<highlightDefinition version=\"1.2\">\n\t<name>")));
        HighlightDefinition again;
        ASSERT_TRUE(again.loadFromXml(once)) << file;
        EXPECT_EQ(again.toXml(), once) << file;
        EXPECT_EQ(again.searchPattern(), def->searchPattern()) << file;
        EXPECT_EQ(again.symbolPattern(), def->symbolPattern()) << file;
    }

    // Placeholders and a symbol without a pattern survive too; the placeholder context reads back first.
    HighlightDefinition def;
    ASSERT_TRUE(def.loadFromXml(document(QStringLiteral("1.2"), QStringLiteral(
        "<name>P</name><symbols><symbol type=\"bare\"/><symbol><ENTRYREGEX>one</ENTRYREGEX><entryRegEx>two</entryRegEx>"
        "</symbol></symbols><placeholders highlightColor=\"#FF0000\" italic=\"true\">\\$\\{(\\w+)\\}</placeholders>"
        "<contexts><highlightContext name=\"w\"><entryRegEx>\\w+</entryRegEx></highlightContext></contexts>"))));
    ASSERT_EQ(def.Symbols().size(), 2u);
    EXPECT_EQ(def.Symbols()[0]->Type(), QStringLiteral("bare"));
    EXPECT_EQ(def.Symbols()[1]->Type(), QString());
    EXPECT_EQ(def.Symbols()[1]->EntryRegex(), QStringLiteral("two")); // the last entryRegEx wins
    const QString written = def.toXml();
    EXPECT_TRUE(written.contains(QStringLiteral("\t\t<symbol type=\"bare\">\n\t\t</symbol>"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("<symbol type=\"\">\n\t\t\t<entryRegEx>two</entryRegEx>\n\t\t</symbol>")));
    EXPECT_TRUE(written.contains(QStringLiteral("<placeholders highlightColor=\"#FF0000\" italic=\"true\">")));
    HighlightDefinition again;
    ASSERT_TRUE(again.loadFromXml(written));
    EXPECT_EQ(again.toXml(), written);
    ASSERT_TRUE(again.PlaceholderContextDef());
    EXPECT_TRUE(again.PlaceholderContextDef()->Italic());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xml"));
    ASSERT_TRUE(def.saveAsXml(path));
    HighlightDefinition fromFile;
    EXPECT_TRUE(fromFile.loadFromXmlFile(path));
    EXPECT_FALSE(fromFile.loadFromXmlFile(dir.filePath(QStringLiteral("missing.xml"))));
}

TEST(SyntaxXml, EveryPlaceholdersElementIsWrittenAndReadBack)
{
    HighlightDefinition def;
    ASSERT_TRUE(def.loadFromXml(document(QStringLiteral("1.2"), QStringLiteral(
        "<name>P</name><placeholders highlightColor=\"#FF0000\">\\$\\{(\\w+)\\}</placeholders>"
        "<placeholders highlightColor=\"#123456\" bold=\"true\">%(\\w+)%</placeholders>"
        "<contexts><highlightContext name=\"w\"><entryRegEx>\\w+</entryRegEx></highlightContext></contexts>"))));
    const QString written = def.toXml();
    EXPECT_TRUE(written.contains(QStringLiteral("<placeholders highlightColor=\"#FF0000\">"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("<placeholders highlightColor=\"#123456\" bold=\"true\">")))
        << written.toStdString();
    HighlightDefinition again;
    ASSERT_TRUE(again.loadFromXml(written));
    EXPECT_EQ(again.toXml(), written);
    // Both kinds are boxes in a line again.
    SegmentList words;
    PlaceholderList placeholders;
    again.highlight(QStringLiteral("${a} %b%\r"), words, placeholders, nullptr);
    ASSERT_EQ(placeholders.size(), 2u);
    EXPECT_EQ(placeholders[0]->offset(), 0);
    EXPECT_EQ(placeholders[1]->offset(), 5);
    EXPECT_FALSE(placeholders[0]->bold);
    EXPECT_TRUE(placeholders[1]->bold);
}

// A definition that loads, loads again once written, whatever blank text it holds: no name at all, an empty or
// blank name, a blank block marker.
TEST(SyntaxXml, BlankTextsSurviveWritingAndReading)
{
    const QString contexts = QStringLiteral(
        "<contexts><highlightContext name=\"w\"><entryRegEx>\\w+</entryRegEx></highlightContext></contexts>");
    const struct {
        const char *name;
        QString body;
        QString nameAfter;
    } cases[] = {
        {"no name", contexts, QString()},
        {"an empty name", QStringLiteral("<name><![CDATA[]]></name>") + contexts, QString()},
        {"a blank name", QStringLiteral("<name><![CDATA[ \t]]></name>") + contexts, QStringLiteral(" \t")},
        {"a blank block start marker",
         QStringLiteral("<name>P</name><blockStartMarker indent=\"1\"><![CDATA[ ]]></blockStartMarker>"
                        "<blockEndMarker>\\}</blockEndMarker>") + contexts,
         QStringLiteral("P")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HighlightDefinition def;
        ASSERT_TRUE(def.loadFromXml(document(QStringLiteral("1.2"), c.body)));
        const QString once = def.toXml();
        HighlightDefinition again;
        ASSERT_TRUE(again.loadFromXml(once)) << once.toStdString();
        EXPECT_EQ(again.Name(), c.nameAfter);
        EXPECT_EQ(again.toXml(), once);
    }
}

TEST(SyntaxXml, AFailedSaveKeepsTheOldDefinitionFile)
{
    HighlightDefinition def;
    ASSERT_TRUE(def.loadFromXml(QStringLiteral("<highlightDefinition version=\"1.0\"><name>Old</name></highlightDefinition>")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xml"));
    ASSERT_TRUE(def.saveAsXml(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    def.setName(QStringLiteral("New"));
    for (const unsigned fault : {unsigned(platform::FaultWrite), unsigned(platform::FaultSync)}) {
        platform::injectFileFaults(fault, fault == platform::FaultWrite ? ENOSPC : EIO, QStringLiteral("p.xml"));
        EXPECT_FALSE(def.saveAsXml(path));
        platform::clearFileFaults();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
}
