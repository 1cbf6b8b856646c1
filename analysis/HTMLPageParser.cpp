/*
 * Turns the decoded HTML of one page into lists of its elements with keyword figures for each.
 * AnalyzePage clears the earlier results, blanks out scripts, then runs one regular expression per
 * element kind through scan, which hands each match to a lambda that fills an item, measures it
 * and stores it. The meta tags must come before the links, because a robots tag found there
 * decides the noFollow flag of the links. The title lookup and GetMetaTag read what AnalyzePage
 * stored, while GetEncodingFromMetaTag searches Content itself and works without it.
 */
#include "HTMLPageParser.h"

#include "HTMLParse.h"
#include "SEOString.h"

#include <platform/RegEx.h>
#include <platform/Thread.h>
#include <platform/text.h>

namespace {

// Bounds the text kept and measured per link: an anchor that lacks its own end runs on to the next
// one in the page, however far away that is.
constexpr int kMaxAnchorText = 1000;

// Every pattern of the analysis ignores letter case and lets "." match line ends.
platform::RegEx makePattern(const char16_t *pattern, bool greedy = true)
{
    platform::RegEx regex{QString::fromUtf16(pattern)};
    regex.Options().DotMatchAll = true;
    regex.Options().Greedy = greedy;
    return regex;
}

// The analysis's patterns, compiled once per thread (a RegEx keeps search state).
struct Patterns
{
    // Each script element with attributes by itself: the quantifiers are lazy.
    platform::RegEx script = makePattern(u"<script [^>]*>.*</script>", false);
    platform::RegEx meta = makePattern(u"<meta\\s+[^>]+>");
    // An anchor ends at "</a>", at "<\/a>" (as written inside script strings) or at a bare "<a>".
    platform::RegEx link = makePattern(u"(<a\\s+[^>]+>)(.*?)<\\\\?/?a>");
    // The back reference makes a heading end at its own level: in "<h1>A</h2>B</h1>" the text is
    // "A</h2>B".
    platform::RegEx heading = makePattern(u"<(h[1-6])[^>]*?>(.*?)</\\1>");
    platform::RegEx image = makePattern(u"<img\\s+[^>]+>");
    platform::RegEx bold = makePattern(u"<b>(.+?)</b>");
    platform::RegEx title = makePattern(u"<title[^>]*?>(.*?)</title>");
    // After "body" comes either ">" or white space, so a longer tag name that merely begins with
    // "body" does not match.
    platform::RegEx bodyOpen = makePattern(u"<body(\\s[^>]*)?>");
    platform::RegEx anyTag = makePattern(u"<[^>]*>");
};

// Callers get a reference to the thread's own set, so options and replacement patterns set on a
// member persist into later calls on that thread.
Patterns &patterns()
{
    thread_local Patterns compiled;
    return compiled;
}

// A missing attribute and an empty one both give an empty text.
QString attribute(const platform::Dictionary &attributes, const QString &name)
{
    return attributes.Lookup(name, QString()).toString();
}

// Works on the common base, so one function serves every element kind. When GetKeywordDensity
// returns false the item keeps the figures it had, which are 0 for a new item.
void measure(htmlItem &item, const QString &keyword, const QString &text)
{
    int count = 0;
    double density = 0;
    double prominence = 0;
    if (SEOString::GetKeywordDensity(keyword, text, count, density, prominence)) {
        item.Count = count;
        item.Density = density;
        item.Prominence = prominence;
    }
}

// Calls onMatch for every match of pattern in text, each search starting where next(match) says.
template <typename OnMatch, typename Next>
void scan(platform::RegEx &pattern, const QString &text, OnMatch &&onMatch, Next &&next)
{
    int position = 0;
    // The end position itself is still searched; a position beyond it ends the loop.
    while (position <= text.size()) {
        const platform::RegExMatch match = pattern.Search(text, position);
        if (match.isNull())
            return;
        onMatch(match);
        const int resume = next(match);
        // The position must grow on each round or the loop would not end. If next gives 12 while
        // position is 12, the search goes on at 13.
        position = resume > position ? resume : position + 1;
        platform::Thread::YieldToNext();
    }
}

// Resuming behind the whole match means that elements nested in it are not reported: an h3 inside
// an h2 is seen only as part of the h2's text.
int afterMatch(const platform::RegExMatch &match)
{
    return match.SubExpressionStartB(0) + match.SubExpressionLength(0);
}

} // namespace

void HTMLPageParser::AnalyzePage(const QString & /*pageURL*/, const QString & /*unused*/)
{
    Title.reset();
    metaTags.clear();
    images.clear();
    links.clear();
    boldText.clear();
    Headers.clear();
    bodytext.clear();

    // Content is already text: the page was decoded with its charset where it was read, so every
    // character counts once.
    platform::RegEx &scripts = patterns().script;
    scripts.Options().ReplaceAllMatches = true;
    // The space keeps the texts on both sides of a script apart: "a", a script and "b" become "a
    // b". Offsets in working therefore do not fit Content.
    scripts.SetReplacementPattern(QStringLiteral(" "));
    const QString working = scripts.Replace(Content);

    // One parser serves all tags, since ParseTag resets its state at the start of each call.
    HTMLParse tagParser;
    bool pageNoFollow = false;

    scan(patterns().meta, working, [&](const platform::RegExMatch &match) {
        const platform::Dictionary attributes = tagParser.ParseTag(match.SubExpressionString(0));
        QString name = attribute(attributes, QStringLiteral("name"));
        // Tags such as a Content-Type declaration have no name, so their http-equiv stands in and
        // GetMetaTag can find them by it.
        if (name.isEmpty())
            name = attribute(attributes, QStringLiteral("http-equiv"));
        htmlMetaTag tag;
        tag.name = name;
        tag.content = attribute(attributes, QStringLiteral("content"));
        // InStr counts from 1 and gives 0 for no match, so "noindex, nofollow" also sets the flag.
        if (platform::TextEquals(name, QStringLiteral("robots")) && platform::InStr(tag.content, QStringLiteral("nofollow")) > 0)
            pageNoFollow = true;
        // Other meta tags are stored too, but their figures stay 0.
        if (platform::TextEquals(name, QStringLiteral("keywords")) || platform::TextEquals(name, QStringLiteral("description")))
            measure(tag, KeywordPhrase, tag.content);
        metaTags.push_back(std::move(tag));
    }, afterMatch);

    // The next search starts after the opening tag, so an anchor inside another's content is found too.
    scan(patterns().link, working, [&](const platform::RegExMatch &match) {
        // Group 1 is the opening tag alone, so attributes of tags inside the anchor do not mix in.
        const platform::Dictionary attributes = tagParser.ParseTag(match.SubExpressionString(1));
        htmlLink link;
        link.anchorText = platform::Left(match.SubExpressionString(2), kMaxAnchorText);
        link.href = attribute(attributes, QStringLiteral("href"));
        link.title = attribute(attributes, QStringLiteral("title"));
        // A robots nofollow marks every link of the page, whatever its own rel says.
        link.noFollow = pageNoFollow
            || platform::TextEquals(platform::Trim(attribute(attributes, QStringLiteral("rel"))), QStringLiteral("nofollow"));
        // Measured after the cut, so the figures describe the stored text and not the whole
        // anchor.
        measure(link, KeywordPhrase, link.anchorText);
        links.push_back(std::move(link));
    }, [](const platform::RegExMatch &match) { return match.SubExpressionStartB(1) + match.SubExpressionLength(1); });

    scan(patterns().heading, working, [&](const platform::RegExMatch &match) {
        htmlHeaderTag header;
        header.level = match.SubExpressionString(1);
        header.Text = match.SubExpressionString(2);
        measure(header, KeywordPhrase, header.Text);
        Headers.push_back(std::move(header));
    }, afterMatch);

    scan(patterns().image, working, [&](const platform::RegExMatch &match) {
        const platform::Dictionary attributes = tagParser.ParseTag(match.SubExpressionString(0));
        htmlImage image;
        image.src = attribute(attributes, QStringLiteral("src"));
        image.alt = attribute(attributes, QStringLiteral("alt"));
        measure(image, KeywordPhrase, image.alt);
        images.push_back(std::move(image));
    }, afterMatch);

    scan(patterns().bold, working, [&](const platform::RegExMatch &match) {
        htmlTag bold;
        bold.tagName = QStringLiteral("b");
        bold.content = match.SubExpressionString(1);
        measure(bold, KeywordPhrase, bold.content);
        boldText.push_back(std::move(bold));
    }, afterMatch);

    // A single search instead of a scan: later title elements are ignored, and without a match
    // Title stays unset from the reset above.
    if (const platform::RegExMatch match = patterns().title.Search(working, 0)) {
        htmlTitle title;
        title.title = platform::Trim(match.SubExpressionString(1));
        measure(title, KeywordPhrase, title.title);
        Title = std::move(title);
    }

    // The body runs from the body tag (attributes allowed) to "</body", or to the end of the page
    // when either is missing: a truncated page still has its text.
    QString body = Content;
    if (const platform::RegExMatch open = patterns().bodyOpen.Search(Content, 0))
        body = Content.mid(afterMatch(open));
    // Searched in the text already cut at the body tag, so a "</body" before that tag has no
    // effect. Leaving out the ">" also accepts "</body >".
    const qsizetype close = body.indexOf(QLatin1String("</body"), 0, Qt::CaseInsensitive);
    if (close >= 0)
        body.truncate(close);
    platform::RegEx &tags = patterns().anyTag;
    tags.Options().ReplaceAllMatches = true;
    // Tags leave nothing behind, so "key<b>word</b>" reads "keyword".
    tags.SetReplacementPattern(QString());
    bodytext = tags.Replace(body);
}

// Measures for the given keyword, not KeywordPhrase. The zeros are set first because nothing else
// writes the results when there is no Title.
void HTMLPageParser::GetKeywordDataForTitle(const QString &keyword, double &density, double &prominence, int &count) const
{
    density = 0;
    prominence = 0;
    count = 0;
    if (Title)
        SEOString::GetKeywordDensity(keyword, Title->title, count, density, prominence);
}

// The pointer refers into metaTags and is valid only until that vector changes, as the next
// AnalyzePage does.
const htmlMetaTag *HTMLPageParser::GetMetaTag(const QString &name) const
{
    for (const htmlMetaTag &tag : metaTags) {
        if (platform::TextEquals(tag.name, name))
            return &tag;
    }
    return nullptr;
}

std::optional<platform::TextEncoding> HTMLPageParser::GetEncodingFromMetaTag() const
{
    HTMLParse tagParser;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = Content.indexOf(QLatin1String("<meta "), from, Qt::CaseInsensitive);
        if (start < 0)
            return std::nullopt;
        const qsizetype end = Content.indexOf(QLatin1Char('>'), start);
        if (end < 0)
            return std::nullopt;
        // The text passed on lacks its ">", which ParseTag accepts.
        const platform::Dictionary attributes = tagParser.ParseTag(Content.mid(start, end - start));
        if (platform::TextEquals(attribute(attributes, QStringLiteral("http-equiv")), QStringLiteral("Content-Type"))) {
            // "text/html; charset=utf-8" names "utf-8": the text between the first "=" and the next.
            const QString content = attribute(attributes, QStringLiteral("content"));
            const QString name = platform::NthField(content, QStringLiteral("="), 2);
            platform::TextEncoding encoding(name);
            if (name.isEmpty() || !encoding.IsValid())
                return platform::TextEncoding::UTF8();
            return encoding;
        }
        // The ">" lies behind the tag's start, so each round moves forward and the search ends.
        from = end;
        platform::Thread::YieldToNext();
    }
}
