#include <analysis/HTMLFileParser.h>
#include <analysis/HTMLParse.h>
#include <analysis/PageElements.h>
#include <analysis/htmltext.h>
#include <platform/Dictionary.h>

#include <gtest/gtest.h>

#include <functional>

// Every edit reads back as what the user typed: the page's old text of the element is hostile (raw "<",
// stray "&", references, quotes, Latin-1 bytes), and so is the new one. Title and attribute texts may
// read back escaped; heading and anchor texts are HTML and read back as typed.
namespace {

// A Latin-1 page with each element holding `old` as the page writes it (attribute values quoted with
// "'" when they hold a '"').
QByteArray pageWith(const QByteArray &old)
{
    const QByteArray quote = old.contains('"') ? "'" : "\"";
    const QByteArray value = quote + old + quote;
    return "<html><head><meta charset=\"iso-8859-1\"><title>" + old + "</title>\n<meta name=\"description\" content="
        + value + ">\n<meta name=\"keywords\" content=" + value + "></head>\n<body><h1>" + old
        + "</h1>\n<p><a href=\"x.html\" title=" + value + ">" + old + "</a>\n<img src=\"p.png\" alt=" + value
        + "></p></body></html>";
}

// Readers answer a text starting with this when the page has not exactly one element of the kind.
constexpr QChar kMissing = u'\x01';

struct Kind
{
    const char *name;
    bool escapes; // reads back escaped or as typed
    std::function<bool(HTMLFileParser &, const QString &)> write;
    std::function<QString(const HTMLFileParser &)> read;
};

QString metaValue(const HTMLFileParser &page, const char *name)
{
    platform::Dictionary meta;
    page.GetMetaData(meta);
    return meta.Lookup(QString::fromLatin1(name), QStringLiteral("\x01none")).toString();
}

// The link's attribute as the indexer reads it.
QString linkAttribute(const HTMLFileParser &page, const char *name)
{
    const std::vector<PageElements::Element> links = PageElements::Links(page.Content());
    if (links.size() != 1)
        return QStringLiteral("\x01%1 links").arg(links.size());
    HTMLParse parser;
    const platform::Dictionary attributes = parser.ParseTag(QString::fromLatin1(links.front().tag(page.Content())));
    const QString key = QString::fromLatin1(name);
    if (!attributes.HasKey(key))
        return QStringLiteral("\x01no %1").arg(key);
    return page.DecodeText(attributes.Lookup(key, QString()).toString().toLatin1());
}

const Kind kinds[] = {
    {"title", true, [](HTMLFileParser &p, const QString &t) { p.SetTitle(t); return p.LastError().isEmpty(); },
     [](const HTMLFileParser &p) {
         return PageElements::Title(p.Content()).start < 0 ? QStringLiteral("\x01no title") : p.GetTitle();
     }},
    {"description", true,
     [](HTMLFileParser &p, const QString &t) {
         p.SetMetaTags(QStringLiteral("description"), t, false);
         return p.LastError().isEmpty();
     },
     [](const HTMLFileParser &p) { return metaValue(p, "description"); }},
    {"keywords", true,
     [](HTMLFileParser &p, const QString &t) {
         p.SetMetaTags(QStringLiteral("keywords"), t, false);
         return p.LastError().isEmpty();
     },
     [](const HTMLFileParser &p) { return metaValue(p, "keywords"); }},
    {"heading", false, [](HTMLFileParser &p, const QString &t) { return p.SetHeaders({t}); },
     [](const HTMLFileParser &p) {
         const std::vector<PageElements::Element> headings = PageElements::Headings(p.Content());
         return headings.size() == 1 ? p.DecodeText(headings.front().inner(p.Content()))
                                     : QStringLiteral("\x01%1 headings").arg(headings.size());
     }},
    {"anchor", false, [](HTMLFileParser &p, const QString &t) { return p.SetLinks({t}, {QString()}, {}); },
     [](const HTMLFileParser &p) {
         const std::vector<PageElements::Element> links = PageElements::Links(p.Content());
         return links.size() == 1 ? p.DecodeText(links.front().inner(p.Content()))
                                  : QStringLiteral("\x01%1 links").arg(links.size());
     }},
    {"link title", true, [](HTMLFileParser &p, const QString &t) { return p.SetLinks({}, {t}, {}); },
     [](const HTMLFileParser &p) { return linkAttribute(p, "title"); }},
    {"alt text", true, [](HTMLFileParser &p, const QString &t) { return p.SetImages({t}); },
     [](const HTMLFileParser &p) {
         const std::vector<PageElements::Element> images = PageElements::Images(p.Content());
         if (images.size() != 1)
             return QStringLiteral("\x01%1 images").arg(images.size());
         platform::Dictionary alts;
         p.GetImages(alts);
         return alts.Lookup(QStringLiteral("p.png"), QStringLiteral("\x01no alt")).toString();
     }},
};

} // namespace

TEST(PageWriterReadBack, EveryEditReadsBackAsTyped)
{
    // The page's bytes for the old text.
    const QByteArray olds[] = {
        "<", "a < b", "Q&A", "&amp;", "a &amp; b", "&lt;x&gt;", "x &", "caf\xe9", "\xe9t\xe9 & hiver", "it's",
        "say \"hi\"", "a > b", "&quot;q&quot;", "&#233;t&eacute;", "<amt", "< c",
        "Q&A < 3", "x<y",
    };
    // What the user typed. Heading and anchor texts are HTML: a "<" there that opens a tag is markup, so
    // theirs open none.
    const QString everywhere[] = {
        QStringLiteral("a & b < c"),
        QStringLiteral("Q&A more"),
        QStringLiteral("&amp; x"),
        QStringLiteral("x&y"),
        QStringLiteral("&"),
        QStringLiteral("caf\u00e9 cr\u00e8me"),
        QStringLiteral("\u00e9t\u00e9 & hiver!"),
        QStringLiteral("it's \"it\""),
        QStringLiteral("a > b"),
        QStringLiteral("a &lt; b"),
        QStringLiteral("< 3"),
        QStringLiteral("&#233;t&eacute; <"),
        QStringLiteral("a&amp"),
        QStringLiteral("Q&A < 3 & more"),
        QStringLiteral("a < b & c"),
        QStringLiteral("x & y < c"),
        QStringLiteral("caf\u00e9 \u2013 \u20ac"),
    };
    const QString escapedOnly[] = {QStringLiteral("<amt<head"), QStringLiteral("&lt;x&gt; <y>"), QStringLiteral("<"),
                                   QStringLiteral("<amt & c")};
    for (const QByteArray &old : olds) {
        const QByteArray page = pageWith(old);
        for (const Kind &kind : kinds) {
            QList<QString> texts(std::begin(everywhere), std::end(everywhere));
            if (kind.escapes)
                texts.append(QList<QString>(std::begin(escapedOnly), std::end(escapedOnly)));
            for (const QString &text : texts) {
                SCOPED_TRACE(std::string(kind.name) + ": " + old.toStdString() + " -> " + text.toStdString());
                HTMLFileParser parser;
                parser.LoadContent(page);
                if (kind.read(parser).startsWith(kMissing))
                    continue; // the page's scan finds no such element in this soup
                if (!kind.write(parser, text)) {
                    // A refused write says why and leaves the page as it was.
                    EXPECT_FALSE(parser.LastError().isEmpty());
                    EXPECT_EQ(parser.Content(), page);
                    continue;
                }
                HTMLFileParser written;
                written.LoadContent(parser.Content());
                // Characters Latin-1 cannot hold are written as references ("&#8211;").
                const auto held = [&](const QString &t) { return written.DecodeText(written.EncodeText(t)); };
                const QString read = kind.read(written);
                const QString escaped = kind.name == std::string("title") ? HTMLText::EscapeTitle(text)
                                                                           : HTMLText::EscapeAttribute(text);
                if (kind.escapes)
                    EXPECT_TRUE(read == held(text) || read == held(escaped))
                        << read.toStdString() << "\n" << written.Content().toStdString();
                else
                    EXPECT_EQ(read, held(text)) << written.Content().toStdString();
            }
        }
    }
}
