/*
 * Checks HTMLParse in both directions: ParseTag reads one tag into a dictionary of attributes and
 * sets flags on the parser, and RecreateTag writes a tag from a dictionary. The parser remembers
 * the layout of the tag it read, so an unchanged dictionary gives back the same text and an edit
 * touches just its own attribute. For that, the dictionary has to go back to the parser that
 * produced it. The remaining tests cover the check for cleanly read attributes, the parsing of
 * style declarations and two search helpers.
 */
#include <analysis/HTMLParse.h>

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// "key=value" pairs in dictionary order, joined by "|".
QString pairs(const platform::Dictionary &d)
{
    // An attribute without a value and one with an empty value both show as "key=", so this form
    // can't tell them apart; the rebuild tests do.
    QStringList out;
    for (int i = 0; i < d.Count(); ++i)
        out << d.Key(i) + u'=' + d.ValueAt(i).toString();
    return out.join(u'|');
}

// Rows are filled by position. The flags default to false, so a row lists them just as far as the
// last one it sets: the single-quote row has to spell out four false values first.
struct TagCase
{
    const char *name;
    QString tag;
    QString attributes;   // pairs()
    QString tagName;
    QString actualName;
    bool ending = false;
    bool xhtml = false;
    bool comment = false;
    bool xmlDeclaration = false;
    bool singleQuote = false;
};

} // namespace

TEST(HTMLParse, ReadsNamesFlagsAndAttributes)
{
    // TagName and ActualTagName part ways for end tags ("/a" and "a") and for comments and
    // doctypes, where the second holds the whole inner text. A slash right after an unquoted value
    // belongs to the value, so src=a.gif/> reads as "a.gif/" although the tag still counts as
    // self-closing. Inside <?php ... ?> quotes do not end a value; without the ?> the first quote
    // does. A repeated attribute keeps the first spelling of its key and takes the later value.
    const TagCase cases[] = {
        {"capitals kept, looked up in any case", R"(<A HREF="x.html" Title='t'>)", "HREF=x.html|Title=t", "A", "A"},
        {"spaces, tabs and line ends around = are separators only", "<a href =\t\"x\"\r\n title\r\n=\r\n'y z'>",
         "href=x|title=y z", "a", "a"},
        {"quoted values keep their white space and =", R"(<img alt="a  =  b" title=" t ">)", "alt=a  =  b|title= t ",
         "img", "img"},
        {"line ends inside a quoted value stay", "<img alt=\"one\r\ntwo\">", "alt=one\r\ntwo", "img", "img"},
        {"unquoted last value leaves the >", "<a\r\nhref=x.html>", "href=x.html", "a", "a"},
        {"valueless attributes, also at the end", "<script defer src=a.js async>", "defer=|src=a.js|async=", "script",
         "script"},
        {"valueless only", "<input disabled>", "disabled=", "input", "input"},
        {"self-closing without a space", "<br/>", "", "br", "br", false, true},
        {"unquoted last value of a self-closing tag keeps its /", "<img src=a.gif/>", "src=a.gif/", "img", "img", false,
         true},
        {"valueless before />", "<input checked/>", "checked=", "input", "input", false, true},
        {"end tag", "</a>", "", "/a", "a", true},
        {"comment", "<!-- a = b -->", "", "!--", "!-- a = b --", false, false, true},
        {"doctype", "<!DOCTYPE html>", "", "!DOCTYPE", "!DOCTYPE html", false, false, true},
        {"xml declaration", R"(<?xml version="1.0" encoding="UTF-8"?>)", "version=1.0|encoding=UTF-8", "?xml", "?xml",
         false, false, false, true},
        {"only single quotes", "<a href='x' title='y'>", "href=x|title=y", "a", "a", false, false, false, false, true},
        {"empty quoted value", R"(<img alt="" src="a">)", "alt=|src=a", "img", "img"},
        {"two spaces record nothing", R"(<a  href="x"  >)", "href=x", "a", "a"},
        {"later duplicate replaces the value", R"(<a href="1" HREF="2">)", "href=2", "a", "a"},
        {"no opening <", R"(a href="x">)", "href=x", "a", "a"},
        {"quoted value without closing quote ends before >", R"(<a title="open>)", "title=open", "a", "a"},
        {"ends with =", "<a href=>", "href=", "a", "a"},
        {"php code with quotes of its own", R"(<a href="<?php echo "x"; ?>" title="t">)",
         R"(href=<?php echo "x"; ?>|title=t)", "a", "a"},
        {"php without ?> ends at the first quote", R"(<a href="<?php echo "x">)", "href=<?php echo |x\"=", "a", "a"},
        {"empty text", "", "", "", ""},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each row, so that no flag or name set by one tag can leak into the
        // next.
        HTMLParse parser;
        const platform::Dictionary d = parser.ParseTag(c.tag);
        EXPECT_EQ(pairs(d), c.attributes);
        EXPECT_EQ(parser.TagName, c.tagName);
        EXPECT_EQ(parser.ActualTagName, c.actualName);
        EXPECT_EQ(parser.IsEndingTag, c.ending);
        EXPECT_EQ(parser.IsXHTMLTag, c.xhtml);
        EXPECT_EQ(parser.IsComment, c.comment);
        EXPECT_EQ(parser.IsXMLDeclarationTag, c.xmlDeclaration);
        EXPECT_EQ(parser.useSingleQuote, c.singleQuote);
    }
}

TEST(HTMLParse, LooksUpAttributesIgnoringCase)
{
    HTMLParse parser;
    // Keys are stored in capitals here and asked for in lower case below; the dictionary ignores
    // case when searching but keeps the spelling.
    const platform::Dictionary d = parser.ParseTag(R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html">)");
    EXPECT_EQ(d.Lookup(QStringLiteral("http-equiv"), QString()).toString(), QStringLiteral("Content-Type"));
    EXPECT_EQ(d.Lookup(QStringLiteral("content"), QString()).toString(), QStringLiteral("text/html"));
}

TEST(HTMLParse, UnchangedTagIsRebuiltByteForByte)
{
    // Each tag has something that a rebuild from names and values alone would lose: doubled
    // spaces, spaces around =, capitals, missing quotes, attributes without values, PHP code or an
    // unusual ending.
    const QString tags[] = {
        "<a  HREF = x.html\r\n\tTitle='it''s'>",
        R"(<img src=a.gif/>)",
        R"(<script defer src="a.js" async>)",
        R"(<a href="<?php echo "x"; ?>" title="t">)",
        "<!-- comment -->",
        "</a>",
        R"(<?xml version="1.0"?>)",
        R"(<img alt="a  =  b" title=" t " />)",
    };
    for (const QString &tag : tags) {
        SCOPED_TRACE(tag.toStdString());
        HTMLParse parser;
        const platform::Dictionary d = parser.ParseTag(tag);
        // Works because this is the parser that read the tag; a fresh one has no layout to follow
        // and would quote all the values.
        EXPECT_EQ(parser.RecreateTag(d), tag);
    }
}

TEST(HTMLParse, RebuildChangesOnlyTheEditedAttribute)
{
    struct Row
    {
        const char *name;
        QString tag;
        QString key;
        QString value;     // null: remove the key
        QString expected;
    };
    // A changed value keeps its quotes unless it contains that character: it's moves from single
    // to double quotes, and it's "so" stays in double quotes with its own written as &quot;. An
    // unquoted value gains double quotes when changed. New attributes go before the tag's ending,
    // be it >, /> or ?>, and copy the quote style of a single-quoted tag. When a duplicate is
    // edited, the later one takes the value and the earlier one goes, so the result names the
    // attribute once.
    const Row rows[] = {
        {"value changed, spacing and other quotes kept", "<a  href='x'\n title=\"old\">", "title", "new",
         "<a  href='x'\n title=\"new\">"},
        {"valueless attributes stay valueless", "<script defer src=a.js async>", "src", "b.js",
         "<script defer src=\"b.js\" async>"},
        {"value with the tag's quote gets the other quote", "<a title='x'>", "title", "it's", "<a title=\"it's\">"},
        {"value with both quotes escapes the double quote", "<a title='x'>", "title", "it's \"so\"",
         "<a title=\"it's &quot;so&quot;\">"},
        {"new attribute goes before the end of a self-closing tag", "<img src=\"a.gif\" />", "alt", "A",
         "<img src=\"a.gif\" alt=\"A\" />"},
        {"new attribute in a single-quoted tag", "<img src='a.gif'>", "alt", "A", "<img src='a.gif' alt='A'>"},
        {"new attribute after <br/>", "<br/>", "class", "x", "<br class=\"x\"/>"},
        {"removed attribute takes its white space", "<a href=\"x\" rel=\"nofollow\" title=\"t\">", "rel", QString(),
         "<a href=\"x\" title=\"t\">"},
        {"valueless attribute given a value", "<option selected>", "selected", "selected",
         "<option selected=\"selected\">"},
        {"duplicate: the later carries the new value, the earlier goes", "<a href=\"1\" HREF=\"2\">", "href", "3",
         "<a HREF=\"3\">"},
        {"php value kept when another attribute changes", R"(<a href="<?php echo "x"; ?>" title="t">)", "title", "u",
         R"(<a href="<?php echo "x"; ?>" title="u">)"},
        {"xml declaration keeps its ?", R"(<?xml version="1.0"?>)", "encoding", "UTF-8",
         R"(<?xml version="1.0" encoding="UTF-8"?>)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HTMLParse parser;
        platform::Dictionary d = parser.ParseTag(row.tag);
        // Null and empty differ in QString: a null value means removal, while an empty one would
        // be set as a value.
        if (row.value.isNull())
            d.Remove(row.key);
        else
            d.Value(row.key, row.value);
        EXPECT_EQ(parser.RecreateTag(d), row.expected);
    }
}

// An attribute is removed together with its white space, except where that space, or a new one, is
// needed to keep the neighbours from merging.
TEST(HTMLParse, RemovedAttributesKeepTheirNeighboursApart)
{
    struct Row
    {
        QString tag;
        QString removed;
        QString expected;
    };
    // In <img s=HH r/>, dropping r and its space would leave s=HH/>, which reads back as the value
    // "HH/"; hence the space that stays before the slash. The same holds for b before ?> in the
    // xml row. The last row contains zero bytes, so its texts carry explicit lengths (46, 11 and
    // 35); without them QByteArray would stop at the first zero. Latin-1 maps each byte to one
    // character, so the lengths hold for the strings as well.
    const Row rows[] = {
        {R"(<a rel="nofollow"href="x.html">)", "rel", R"(<a href="x.html">)"},
        {"<img s=HH r/>", "r", "<img s=HH />"},
        {"<?xml a=b c?>", "c", "<?xml a=b ?>"},
        {R"(<a title="t" rel="n"href="x">)", "rel", R"(<a title="t" href="x">)"},
        {"<a href=x rel=n>", "rel", "<a href=x>"},
        {"<a href=x rel=n\n>", "rel", "<a href=x\n>"},
        // A name ending in "?" or "/" glued to ">" would read as the tag's end and lose that character.
        {"<meta name=d c? x>", "x", "<meta name=d c? >"},
        {"<a b/ c>", "c", "<a b/ >"},
        {QString::fromLatin1(QByteArray("<META NAME = \" De\0n\" CONTENTnam\xff? texd\0\0ad-tx>", 46)),
         QString::fromLatin1(QByteArray("texd\0\0ad-tx", 11)),
         QString::fromLatin1(QByteArray("<META NAME = \" De\0n\" CONTENTnam\xff? >", 35))},
    };
    for (const Row &row : rows) {
        HTMLParse parser;
        platform::Dictionary d = parser.ParseTag(row.tag);
        // Confirms that the parser read the row's text as a key, so that the removal below really
        // takes something away.
        ASSERT_TRUE(d.HasKey(row.removed)) << row.tag.toStdString();
        d.Remove(row.removed);
        const QString rebuilt = parser.RecreateTag(d);
        EXPECT_EQ(rebuilt, row.expected) << row.tag.toStdString();
        // A second parser reads the result back. Comparing counts and values shows that no
        // neighbour was swallowed, renamed or changed, which a match with the expected text alone
        // would not explain.
        HTMLParse reader;
        const platform::Dictionary back = reader.ParseTag(rebuilt);
        ASSERT_EQ(back.Count(), d.Count()) << row.tag.toStdString();
        for (int i = 0; i < d.Count(); ++i)
            EXPECT_EQ(back.Lookup(d.Key(i), QString()).toString(), d.ValueAt(i).toString()) << row.tag.toStdString();
    }
}

TEST(HTMLParse, TellsWhetherTheAttributesReadCleanly)
{
    struct Row
    {
        QString tag;
        bool clean;
    };
    // Missing spaces between attributes and > inside quotes still count as clean. What does not is
    // a quote left open, an = with no value after it or no name before it, a stray quote in a
    // name, or a tag without its closing >. That last case is the row with href="x" followed by a
    // parenthesis: the parenthesis belongs to the raw string's end, so the tag stops after the
    // quote.
    const Row rows[] = {
        {R"(<img src="a.png" alt='b' title=c defer>)", true},
        {R"(<a rel="nofollow"href="x.html">)", true},
        {R"(<img alt="a > b" />)", true},
        {"<a title=it's>", true},
        {R"(<a href="<?php echo "x"; ?>" title="t">)", true},
        {"</a>", true},
        {R"(<img src="a.png>)", false},
        {"<img src='a.png>", false},
        {"<img alt=>", false},
        {"<img alt= />", false},
        {R"(<a title="x"y"="z">)", false},
        {R"(<a href="x")", false},
        {R"(<script eefdr src="a.js"=async>)", false}, // a value that follows no name
        {"<img =x>", false},
        {"<img src=a.png <img >", false}, // a tag's start among the attribute names
        {"<img src=a<b alt=x>", true},    // inside an unquoted value it starts no tag
        {"<img src=<?php echo $a ?> alt=x>", true},
        {"<img s=<?php?>", false}, // the PHP block's "?>" is the tag's only end
        {"<img\v<a>", false},      // the page's scan takes "\v" for white space, so "<a" starts a tag
    };
    for (const Row &row : rows) {
        HTMLParse parser;
        // The returned dictionary is dropped, because the answer comes from what the parser
        // recorded while reading; ParseTag therefore has to run first.
        parser.ParseTag(row.tag);
        EXPECT_EQ(parser.HasCleanAttributes(), row.clean) << row.tag.toStdString();
    }
}

TEST(HTMLParse, AnEmptyParseIsRebuiltAsAnEmptyTag)
{
    HTMLParse parser;
    const platform::Dictionary none = parser.ParseTag(QString());
    EXPECT_EQ(parser.RecreateTag(none), QStringLiteral("<>"));
    HTMLParse bare;
    // One parser can do both in a single expression: the argument is evaluated before
    // RecreateTag's body runs, so the parse has finished by then.
    EXPECT_EQ(bare.RecreateTag(bare.ParseTag(QStringLiteral("<"))), QStringLiteral("<>"));
}

// With nothing parsed, the tag is built from the public fields: TagName gives the name and
// IsXHTMLTag the " />" ending. Attributes follow in dictionary order.
TEST(HTMLParse, FreshObjectWritesEveryAttributeQuoted)
{
    HTMLParse parser;
    parser.TagName = QStringLiteral("meta");
    parser.IsXHTMLTag = true;
    platform::Dictionary d;
    d.Value(QStringLiteral("name"), QStringLiteral("robots"));
    // An entry without a name can't be written as an attribute, so it is left out; the empty value
    // below is still written, as content="".
    d.Value(QString(), QStringLiteral("dropped"));
    d.Value(QStringLiteral("content"), QString());
    EXPECT_EQ(parser.RecreateTag(d), QStringLiteral("<meta name=\"robots\" content=\"\" />"));
}

// Declarations are split at semicolons and trimmed around name and value. Names ignore case, so
// Color overwrites color and the first spelling stays. A value runs to the next colon, which turns
// url(a:b) into "url(a".
TEST(HTMLParse, ParsesStyleDeclarations)
{
    EXPECT_EQ(pairs(HTMLParse::ParseCSS(QStringLiteral("color: red; Color : blue;background:url(a:b)"))),
              QStringLiteral("color=blue|background=url(a"));
    // A last part of white space alone still makes an entry, with empty name and value, so callers
    // can meet an empty key.
    EXPECT_EQ(pairs(HTMLParse::ParseCSS(QStringLiteral("a:b;  "))), QStringLiteral("a=b|="));
}

// Positions count from 1 and 0 means not found, for the start argument as well as the result; code
// that indexes a QString with them has to subtract 1.
TEST(HTMLParse, FindsEitherTextOrCharacter)
{
    // The nearer of the two wins: > is at 3 and the space at 5, so the result is 3. Starting at 4
    // passes the > and finds the space.
    EXPECT_EQ(HTMLParse::FindEither(1, QStringLiteral("ab>c d"), QStringLiteral(" "), QStringLiteral(">")), 3);
    EXPECT_EQ(HTMLParse::FindEither(4, QStringLiteral("ab>c d"), QStringLiteral("X"), QStringLiteral(" ")), 5);
    EXPECT_EQ(HTMLParse::FindEither(1, QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("y")), 0);
    // Any character of the set will do, so the o at position 5 is found before the W is reached.
    EXPECT_EQ(HTMLParse::FindCharInSet(1, QStringLiteral("hello World"), QStringLiteral("wo")), 5);
    EXPECT_EQ(HTMLParse::FindCharInSet(1, QStringLiteral("abc"), QStringLiteral("xyz")), 0);
}
