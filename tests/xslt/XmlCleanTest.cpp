// The XML re-indent against libxslt's own command on the same stylesheet file and the same input.
#include <support/xslt/XSLsamples.h>

#include <foundation/TransportManager.h>
#include <platform/RuntimeException.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libxml/parser.h>

namespace {

// Runs the command on files written to dir and returns its standard output. Calls can share one
// directory because opening with WriteOnly truncates the earlier files. The checks are EXPECT
// since ASSERT cannot be used in a function that returns a value.
QByteArray xsltproc(const QTemporaryDir &dir, const QByteArray &input)
{
    const QString sheet = dir.filePath(QStringLiteral("clean.xsl"));
    const QString source = dir.filePath(QStringLiteral("in.xml"));
    QFile s(sheet), i(source);
    EXPECT_TRUE(s.open(QIODevice::WriteOnly) && s.write(XSLsamples::xmlcleanStyleSheet()) > 0);
    EXPECT_TRUE(i.open(QIODevice::WriteOnly) && i.write(input) == input.size());
    // Both files must be closed before the process starts, or bytes still in QFile's buffer would
    // be missing from what it reads.
    s.close();
    i.close();
    QProcess process;
    process.start(QStringLiteral("xsltproc"), {sheet, source});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

// Parsed as the export's document would stand: every text node kept, nothing fetched.
XmlDocPtr parse(const QByteArray &input)
{
    // The name is only the document's base address; nothing is read from it. Malformed input gives
    // a null pointer, which callers have to check.
    return XmlDocPtr(xmlReadMemory(input.constData(), int(input.size()), "in.xml", nullptr, XML_PARSE_NONET));
}

} // namespace

TEST(XmlClean, MatchesXsltprocByteForByte)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xsltproc")).isEmpty())
        GTEST_SKIP() << "xsltproc is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // In the non-ASCII row the literal is split before the letter e, because a hex escape takes in
    // every hex digit that follows and would swallow it.
    const struct
    {
        const char *what;
        const char *xml;
    } cases[] = {
        {"empty export", "<results><header/></results>"},
        {"three rows",
         "<results><header><column>URL</column><column>Title</column></header>"
         "<result><url>http://a.example/1</url><title>One</title></result>"
         "<result><url>http://a.example/2</url><title>Two &amp; more</title></result>"
         "<result><url>http://a.example/3</url><title>&lt;b&gt;</title></result></results>"},
        {"attributes", "<results version=\"2\" xml:lang=\"en\"><result id=\"7\" kind='a&quot;b'><x y=\"1\"/></result></results>"},
        {"comments and processing instructions",
         "<?xml-stylesheet href=\"x.css\"?><!-- before --><results><!-- inside --><?page break?><result/></results>"},
        {"non-ASCII text", "<results><result>Gr\xc3\xbc\xc3\x9f" "e, \xe6\x97\xa5\xe6\x9c\xac, \xf0\x9f\x8c\xb1</result></results>"},
        {"whitespace-only text nodes", "<results>\n  <header>\n  </header>\t<result> <a/> </result>\n</results>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray input(c.xml);
        const XmlDocPtr doc = parse(input);
        ASSERT_TRUE(doc);
        const QByteArray ours = XSLsamples::xmlcleanUtf8(doc.get());
        EXPECT_EQ(ours, xsltproc(dir, input));
        EXPECT_TRUE(ours.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // The QString form must be the same text as the UTF-8 form, declaration included.
        EXPECT_EQ(XSLsamples::xmlclean(doc.get()), QString::fromUtf8(ours));
    }
}

TEST(XmlClean, IndentsNestedElementsAndLeavesTheDocumentAlone)
{
    const XmlDocPtr doc = parse("<results><header><c>URL</c></header><result><url>u</url></result></results>");
    xmlChar *before = nullptr;
    int size = 0;
    // The document is dumped before and after to show that the re-indent works without adding its
    // whitespace nodes to the caller's tree. libxml2 allocates each dump, and the caller releases
    // it with xmlFree.
    xmlDocDumpMemory(doc.get(), &before, &size);
    const QString text = XSLsamples::xmlclean(doc.get());
    // Each level adds two spaces, an element holding only text stays on one line, and the result
    // ends with a newline.
    EXPECT_EQ(text, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<results>\n  <header>\n    <c>URL</c>\n  </header>\n"
                                   "  <result>\n    <url>u</url>\n  </result>\n</results>\n"));
    xmlChar *after = nullptr;
    xmlDocDumpMemory(doc.get(), &after, &size);
    EXPECT_STREQ(reinterpret_cast<const char *>(before), reinterpret_cast<const char *>(after));
    xmlFree(before);
    xmlFree(after);
}

TEST(XmlClean, NoDocumentRaisesTheXmlException)
{
    // A null document must end in an exception the caller can catch, not in an empty result.
    EXPECT_THROW(XSLsamples::xmlclean(nullptr), platform::XmlException);
}
