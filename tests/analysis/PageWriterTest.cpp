#include <analysis/HTMLFileParser.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <gtest/gtest.h>

// Writer behaviour that golden pages do not show well: refusals, messages and small rules.

TEST(PageWriter, PositionalWritersRefuseAPageThatNoLongerMatches)
{
    const QByteArray page = "<h1>A</h1><h2>B</h2><a href=\"x.html\">X</a><img src=\"i.png\">";
    struct Row
    {
        const char *name;
        std::function<bool(HTMLFileParser &)> write;
        const char *reported;
    };
    const Row rows[] = {
        {"fewer headings stored", [](HTMLFileParser &p) { return p.SetHeaders({"a"}, {"h1"}); }, "2 headings where 1"},
        {"heading level differs",
         [](HTMLFileParser &p) { return p.SetHeaders({"a", "b"}, {"h1", "h3"}); }, "Heading 2"},
        {"link target differs",
         [](HTMLFileParser &p) { return p.SetLinks({"Y"}, {"t"}, {}, {"y.html"}); }, "\"x.html\" where \"y.html\""},
        {"image source differs",
         [](HTMLFileParser &p) { return p.SetImages({"alt"}, {"j.png"}); }, "\"i.png\" where \"j.png\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HTMLFileParser parser;
        parser.LoadContent(page);
        EXPECT_FALSE(row.write(parser));
        EXPECT_TRUE(parser.LastError().contains(QString::fromLatin1(row.reported))) << parser.LastError().toStdString();
        EXPECT_EQ(parser.Content(), page);
    }
}

TEST(PageWriter, WithoutExpectedListsExtraTextsAndElementsAreLeftAlone)
{
    HTMLFileParser parser;
    parser.LoadContent("<h1>A</h1><h2>B</h2><h3>C</h3>");
    EXPECT_TRUE(parser.SetHeaders({"1", "2"}));
    EXPECT_EQ(parser.Content(), QByteArray("<h1>1</h1><h2>2</h2><h3>C</h3>"));
    EXPECT_TRUE(parser.SetHeaders({"x", "y", "z", "beyond"}));
    EXPECT_EQ(parser.Content(), QByteArray("<h1>x</h1><h2>y</h2><h3>z</h3>"));
}

TEST(PageWriter, EditsInsideAnEditedAnchorTextAreRefused)
{
    const QByteArray page = "<a href=\"1\">one <a href=\"2\">two</a>";
    HTMLFileParser parser;
    parser.LoadContent(page);
    // The outer anchor's new text would overwrite the inner anchor, whose title changes too.
    EXPECT_FALSE(parser.SetLinks({"uno <a href=\"2\">two", "two"}, {"", "second"}, {}));
    EXPECT_TRUE(parser.LastError().contains(QStringLiteral("overlap"))) << parser.LastError().toStdString();
    EXPECT_EQ(parser.Content(), page);

    // Either edit alone is fine.
    EXPECT_TRUE(parser.SetLinks({"one <a href=\"2\">two", "two"}, {"", "second"}, {}));
    EXPECT_EQ(parser.Content(), QByteArray("<a href=\"1\">one <a href=\"2\" title=\"second\">two</a>"));
}

TEST(PageWriter, LinkFlagsSetAndRemoveRel)
{
    HTMLFileParser parser;
    parser.LoadContent("<a href=a rel=\"nofollow\">1</a><a href=b rel=me>2</a><a href=c>3</a><a href=d rel=x>4</a>");
    EXPECT_TRUE(parser.SetLinks({"1", "2", "3", "4"}, {"", "", "", ""}, {false, true, true}));
    EXPECT_EQ(parser.Content(),
              QByteArray("<a href=a>1</a><a href=b rel=\"nofollow\">2</a><a href=c rel=\"nofollow\">3</a><a href=d rel=x>4</a>"));
}

TEST(PageWriter, TitleAndMetaWithoutHead)
{
    RuntimeExceptionPlus::ClearDebugLog();
    const QByteArray page = "<html><body><meta name=\"robots\" content=\"all\">text</body></html>";
    HTMLFileParser parser;
    parser.LoadContent(page);
    parser.SetTitle(QStringLiteral("New"));
    parser.SetMetaTags(QStringLiteral("description"), QStringLiteral("d"), false);
    EXPECT_EQ(parser.Content(), page);
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("Can't find </head> tag so can't insert title tag.")));
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("Can't find </head> so cannot insert meta tag")));

    // A tag that exists is replaced in place, with or without a head to insert into.
    parser.SetMetaTags(QStringLiteral("robots"), QStringLiteral("noindex"), false);
    EXPECT_EQ(parser.Content(), QByteArray("<html><body><meta name=\"robots\" content=\"noindex\">text</body></html>"));

    HTMLFileParser untitled;
    untitled.LoadContent("<head></head>");
    untitled.SetTitle(QString());
    EXPECT_EQ(untitled.Content(), QByteArray("<head></head>")) << "no empty title element is added";
}

TEST(PageWriter, CodeBlocksAreFoundAndReplacedNotAdded)
{
    HTMLFileParser parser;
    parser.LoadContent("<head><!--head_code_set-->lone</head><body>x</body><!--code_set-->after");
    parser.SetHeadCode(QString());
    parser.SetFooterCode(QStringLiteral("F"));
    // A lone start marker is no block; a footer marker after "</body>" is not either.
    EXPECT_EQ(parser.Content(),
              QByteArray("<head><!--head_code_set-->lone<!--head_code_set--><!--/head_code_set--></head>"
                         "<body>x<!--code_set-->F<!--/code_set--></body><!--code_set-->after"));
    for (int i = 0; i < 2; ++i) {
        parser.SetHeadCode(QStringLiteral("H%1").arg(i));
        parser.SetFooterCode(QStringLiteral("F%1").arg(i));
    }
    EXPECT_EQ(parser.Content(),
              QByteArray("<head><!--head_code_set-->lone<!--head_code_set-->H1<!--/head_code_set--></head>"
                         "<body>x<!--code_set-->F1<!--/code_set--></body><!--code_set-->after"));

    HTMLFileParser none;
    none.LoadContent("<p>no head, no body</p>");
    none.SetHeadCode(QStringLiteral("H"));
    none.SetFooterCode(QStringLiteral("F"));
    EXPECT_EQ(none.Content(), QByteArray("<p>no head, no body</p>"));
}

TEST(PageWriter, IWebSignsAndEscapedHeadings)
{
    struct Row
    {
        const char *page;
        bool iweb;
        bool escaped;
    };
    const Row rows[] = {
        {"<meta name=\"iWeb-Build\" content=\"local-build-1\">&lt;h1&gt;x&lt;/h1&gt;", true, true},
        {"<META NAME=\"iWeb-Build\" CONTENT=\"local-build-1\">", false, false},
        {"<script src=\"Scripts/iWebSite.js\"></script>&lt;h2 only opens", true, false},
        {"&lt;H1&gt;x&lt;/H1&gt;", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.page);
        HTMLFileParser parser;
        parser.LoadContent(row.page);
        EXPECT_EQ(parser.isiWebSite(), row.iweb);
        EXPECT_EQ(parser.hasHeaderTagThatNeedsToBeConverted(), row.escaped);
    }

    HTMLFileParser plain;
    plain.LoadContent("<p>&lt;h1&gt;x&lt;/h1&gt; &quot;</p>");
    plain.ConvertHeaderTags();
    EXPECT_FALSE(plain.IsModified()) << "only iWeb pages are converted";
}

TEST(PageWriter, DuplicateMetaTagsAreJudgedByTheLastAndAllEdited)
{
    const QByteArray page = "<head><meta name=\"description\" content=\"first\">"
                            "<meta name=\"Description\" content=\"second\"></head>";
    HTMLFileParser parser;
    parser.LoadContent(page);
    parser.SetMetaTags(QStringLiteral("description"), QStringLiteral("second"), false);
    EXPECT_EQ(parser.Content(), page) << "the stored value is the last tag's: nothing was edited";
    parser.SetMetaTags(QStringLiteral("description"), QStringLiteral("new"), false);
    EXPECT_EQ(parser.Content(), QByteArray("<head><meta name=\"description\" content=\"new\">"
                                           "<meta name=\"Description\" content=\"new\"></head>"));
    parser.SetMetaTags(QStringLiteral("description"), QString(), false);
    EXPECT_EQ(parser.Content(), QByteArray("<head></head>"));
}

// An edited text keeps the page's own bytes for the characters the edit did not touch where they are the
// bytes the new text is written with; only the changed span is escaped and encoded (judged within the
// whole new text), and a character reference of the page is never cut.
TEST(PageWriter, AnEditKeepsTheBytesOfTheCharactersItDidNotTouch)
{
    struct Row
    {
        const char *name;
        QByteArray page;  // the title element's bytes as the page wrote them
        QString edited;   // the new title as the panes hold it
        QByteArray written;
    };
    const Row rows[] = {
        {"raw no-break spaces", "Chapter\xc2\xa0" "1.\xc2\xa0Start", QStringLiteral("Chapter\u00a01.\u00a0Start here"),
         "Chapter\xc2\xa0" "1.\xc2\xa0Start here"},
        {"references as written", "A&nbsp;B&#160;C", QStringLiteral("A&nbsp;B&#160;C!"), "A&nbsp;B&#160;C!"},
        {"the page's stray & and < are escaped with the new text", "Q&A < 3", QStringLiteral("Q&A < 3 & more"),
         "Q&amp;A &lt; 3 &amp; more"},
        {"a > that needs no escape stays", "a > b", QStringLiteral("a > b c"), "a > b c"},
        {"a typed & before a kept reference's text", "a&amp;b", QStringLiteral("a&amp;c"), "a&amp;c"},
        {"an edit inside a reference rewrites it whole", "Home &amp; garden", QStringLiteral("Home & garden"),
         "Home &amp; garden"},
        {"a cut pair of surrogates is written whole", "x\xf0\x9f\x98\x80y", QStringLiteral("x\U0001F601y"),
         "x\xf0\x9f\x98\x81y"},
        {"kept up to an undecodable byte", "A\xc2\xa0" "caf\xe9 old", QStringLiteral("A\u00a0caf\ufffd new"),
         "A\xc2\xa0" "caf\xef\xbf\xbd new"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HTMLFileParser parser;
        parser.LoadContent("<html><head><meta charset=\"utf-8\"><title>" + row.page + "</title></head><body></body></html>");
        parser.SetTitle(row.edited);
        EXPECT_EQ(parser.Content().toStdString(),
                  ("<html><head><meta charset=\"utf-8\"><title>" + row.written + "</title></head><body></body></html>")
                      .toStdString());
    }
}
