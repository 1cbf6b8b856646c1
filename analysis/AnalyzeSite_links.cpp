// The link rules: how many links the page holds, whether its relative links lead to files of the
// site folder, the words, stop words and keyword phrases of each anchor text, and the anchor texts
// of the links that the site's pages hold to this page.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"

#include <db/DBAnalyze.h>
#include <db/LinkItem.h>
#include <foundation/FileCommands.h>
#include <foundation/RelativePath.h>
#include <foundation/StringFunctions.h>
#include <foundation/mURLs.h>
#include <platform/Dictionary.h>
#include <platform/FolderItem.h>
#include <platform/Thread.h>

#include <QStringList>
#include <QUrl>

#include <vector>

using namespace AnalyzeSiteRules;
using platform::FolderItem;

namespace {

bool isInside(const FolderItem &item, const QString &rootPath)
{
    const QString path = item.NativePath();
    return path == rootPath || path.startsWith(rootPath == QLatin1String("/") ? rootPath : rootPath + QLatin1Char('/'));
}

// Walks path from start, one name at a time. ".." stops at the site folder, as a web server never
// serves above its root, so page content can never make us look at files outside the site.
FolderItem resolveInSite(FolderItem current, const QString &path, const QString &rootPath)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (current.isNull())
            break;
        if (part == QLatin1String("..")) {
            if (current.NativePath() != rootPath)
                current = current.Parent();
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            current = current.Child(part);
        }
        platform::Thread::YieldToNext();
    }
    return current;
}

// Whether a relative link leads to an existing file or folder of the site. The query and the
// fragment are not part of the file's name; a name written with percent-escapes ("my%20page.html")
// is found under its decoded name as well.
bool relativeTargetExists(const QString &link, const FolderItem &pageFile, const FolderItem &siteFolder)
{
    QString path = mURLs::StripAnchors(link);
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    const QString rootPath = siteFolder.NativePath();
    const FolderItem start = path.startsWith(QLatin1Char('/')) ? siteFolder : pageFile.Parent();
    if (FileCommands::FileIsOK(resolveInSite(start, path, rootPath)))
        return true;
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    return decoded != path && FileCommands::FileIsOK(resolveInSite(start, decoded, rootPath));
}

// By the links the page holds.
const Rung kLinkTotal[] = {
    {0, kWarning, QStringLiteral("This web page does not contain any outgoing links. You should add links to related "
                                 "sub pages on your website or high quality third party websites that have related "
                                 "content.")},
    {100, kNothing, {}},
    {kAndAbove, kWarning, QStringLiteral("This web page contains {} outgoing links. You should not have more than 100 "
                                         "links on each of your web pages.")},
};

// One anchor text by words; the values are the link, its anchor and the count.
const Rung kAnchorWords[] = {
    {0, kWarning, QStringLiteral("Your anchor text for  '{}' has been left blank. Add a anchor to your link to help "
                                 "provide more information to your visitors and search engines.")},
    {8, kNothing, {}},
    {12, kTip, QStringLiteral("Your anchor text for  '{}' is '{}' and contains {} words. Consider shortening the "
                              "number of words and using only a single keyword or shorter keyword phrase to help "
                              "improve your keyword density.")},
    {kAndAbove, kWarning, QStringLiteral("Your anchor text for  '{}' is '{}' and contains {} words. You should remove "
                                         "uneccesary words and focus only on your targeted keywords and keyword "
                                         "phrases. Having this many words in your anchor will reduce your keyword "
                                         "density.")},
};

// One anchor text by stop-word occurrences; the values are the link and the stop words found.
const Rung kAnchorStopWords[] = {
    {1, kNothing, {}},
    {4, kTip, QStringLiteral("Your anchor text for  '{}'") + Say::highStopWords()
                  + QStringLiteral(". The following stop words were found in your anchor text: {}")},
    {kAndAbove, kWarning,
     QStringLiteral("Your anchor text for  '{}'") + Say::veryHighStopWords() + QStringLiteral("anchor text: {}")},
};

// The one anchor text of every incoming link, by whether it is one of the page's keyword phrases
// (0 no, 1 yes); the values are the anchor and its count.
const QString &onlyIncomingAnchor()
{
    static const QString text = QStringLiteral(
        "The only keyword phrase used to link to this page is '{}' and is used '{}' time(s). This highly targets this "
        "page for this keyword and increases the chances of this page being shown as a Sitelink underneath your web "
        "page URL in search engine result pages.");
    return text;
}
const Rung kOnlyIncomingAnchor[] = {
    {0, kWarning, onlyIncomingAnchor()
                      + QStringLiteral(" However, this is not one of your targeted keywords. Consider linking to this "
                                       "page using your targeted keywords to make sure it ranks high for your target "
                                       "users.")},
    {kAndAbove, kTip, onlyIncomingAnchor()
                          + QStringLiteral(" If this is a highly targeted and important page on your website, this is "
                                           "OK. Otherwise, consider using other targeted keywords to link to this "
                                           "page.")},
};

const QString &noIncomingLinks()
{
    static const QString text = QStringLiteral(
        "This page does not have any incoming links from other pages on your website. Make sure at least one other web "
        "page links to this document so it can be found by your website visitors and by search engines.");
    return text;
}

// Values: the linking page, the anchor.
const QString &incomingWithoutKeyword()
{
    static const QString text = QStringLiteral(
        "The anchor text from the link on the page '{}' uses the phrase '{}' which does not contain any of your "
        "keywords. Consider using your keywords for this page when linking to it from other pages on your site. This "
        "can greatly effect your search engine rankings for these terms.");
    return text;
}

// Values: the anchor, its count, its share in percent.
const QString &frequentIncomingAnchor()
{
    static const QString text = QStringLiteral(
        "The anchor text '{}' is used '{}' times when linking to this page but is not one of your targeted keywords. "
        "This represents '{}'% of all links to this page. If you are using the same anchor text to link to this page, "
        "it is a good idea to use one of your targeted keyword phrases. Search engines use the anchor text to help "
        "rank pages in their index so including keywords in your anchor text can greatly influence where you rank in "
        "search engines.");
    return text;
}

} // namespace

QString AnalyzeSite::linkingPageName(const FolderItem &siteFolder, const QString &url)
{
    auto make = [&] {
        QString name = RelativePath::CreateRelativePath(siteFolder, url, false);
        return name.isEmpty() ? url : name;
    };
    if (!m_ahead)
        return make();
    const QString folder = siteFolder.isNull() ? QString() : siteFolder.NativePath();
    if (folder != m_linkingNamesFolder) {
        m_linkingNames.clear();
        m_linkingNamesFolder = folder;
    }
    const auto found = m_linkingNames.constFind(url);
    if (found != m_linkingNames.constEnd())
        return *found;
    const QString name = make();
    m_linkingNames.insert(url, name);
    return name;
}

void AnalyzeSite::AnalyzeLinks()
{
    const QString topic = QStringLiteral("Links");
    DBAnalyze &database = db();
    cSuggestionHeading heading;
    heading.Heading = topic;

    const FolderItem siteFolder = database.GetWebsiteFolder();
    const int linkTotal = database.GetTotalLinkCountForURL(pageId());
    const QString pageURL = database.GetFoundURLForId(pageId());
    fileRung(heading, kLinkTotal, linkTotal, {num(linkTotal)});

    const std::shared_ptr<platform::Dictionary> stopwords = StringFunctions::Stopwords;
    const QString &splitSet = PhraseSplitSet();
    QStringList scratch;
    auto keywordPhrases = [&](const QString &text) {
        scratch.clear();
        return StringFunctions::CountPhrasesInString(text, &MyKeywords, splitSet, scratch);
    };

    std::vector<cSuggestion> lengthDetails;
    std::vector<cSuggestion> missingDetails;
    std::vector<cSuggestion> keywordDetails;

    // In a run over many pages an anchor's facts are made once while the stop words stay the same
    // list (lists are replaced whole, never edited in place).
    if (m_ahead && (stopwords != m_anchorStopwords || (stopwords ? stopwords->Count() : 0) != m_anchorStopwordCount)) {
        m_anchorFacts.clear();
        m_anchorStopwords = stopwords;
        m_anchorStopwordCount = stopwords ? stopwords->Count() : 0;
    }
    QStringList foundStopwords;
    auto makeAnchorFacts = [&](const LinkItem &link) {
        AnchorFacts facts;
        facts.engineAnchor = link.GetSearchEngineAnchor();
        facts.words = StringFunctions::GetWordCount(facts.engineAnchor);
        facts.stopwords = StringFunctions::CountWordsInString(facts.engineAnchor, stopwords.get(), foundStopwords);
        facts.stopwordsFound = foundStopwords.join(QStringLiteral(", "));
        facts.haystack = StringFunctions::PhraseHaystack(facts.engineAnchor, splitSet);
        return facts;
    };
    AnchorFacts pageRunFacts;
    auto anchorFacts = [&](const LinkItem &link) -> const AnchorFacts & {
        if (!m_ahead) {
            pageRunFacts = makeAnchorFacts(link);
            return pageRunFacts;
        }
        const QString anchor = link.GetAnchor();
        auto known = m_anchorFacts.constFind(anchor);
        if (known == m_anchorFacts.constEnd())
            known = m_anchorFacts.insert(anchor, makeAnchorFacts(link));
        return *known;
    };

    if (linkTotal > 0) {
        const QList<LinkItem> links
            = m_incoming ? database.GetLinksForURL(pageId(), m_incoming.get()) : database.GetLinksForURL(pageId());
        const FolderItem pageFile = FolderItem::fromURLPath(pageURL);
        // Relative links are looked up only for a page that lies in an existing site folder: a
        // project without one keeps its pages' paths relative, and there is no folder to start from.
        const bool canLookUp = FileCommands::FileIsOK(siteFolder) && !pageFile.isNull()
            && isInside(pageFile, siteFolder.NativePath());
        QStringList reportedMissing;
        // In a run over many pages each link is looked up once from each folder.
        const QString lookUpKey = canLookUp && m_ahead
            ? pageFile.Parent().NativePath() + QLatin1Char('\n') + siteFolder.NativePath() + QLatin1Char('\n')
            : QString();
        auto targetExists = [&](const QString &url) {
            if (lookUpKey.isEmpty())
                return relativeTargetExists(url, pageFile, siteFolder);
            const QString key = lookUpKey + url;
            const auto known = m_linkTargets.constFind(key);
            if (known != m_linkTargets.constEnd())
                return *known;
            const bool exists = relativeTargetExists(url, pageFile, siteFolder);
            m_linkTargets.insert(key, exists);
            return exists;
        };

        for (const LinkItem &link : links) {
            const QString url = link.GetURL();
            const QString anchor = link.GetAnchor();
            const AnchorFacts &facts = anchorFacts(link);

            // "//host/path" names another host with the page's own scheme: not a file of this site.
            const bool relative = !mURLs::isFullURL(url) && !url.startsWith(QLatin1String("//"));
            if (canLookUp && relative && !targetExists(url)
                && !reportedMissing.contains(url, Qt::CaseInsensitive)) {
                missingDetails.push_back(detailRow(kWarning, topic, fill(u"The page at '{}' cannot be found.", {url})));
                reportedMissing << url;
            }

            const Rung &wordRung = rungFor(kAnchorWords, facts.words);
            if (wordRung.type != kNothing)
                lengthDetails.push_back(
                    detailRow(wordRung.type, topic, fill(wordRung.text, {url, anchor, num(facts.words)})));

            fileRung(heading, kAnchorStopWords, facts.stopwords, {url, facts.stopwordsFound});

            // CountPhrasesInString over the stripped anchor, which counts nothing in an empty text.
            scratch.clear();
            const int phrases = facts.engineAnchor.isEmpty()
                ? 0
                : StringFunctions::CountPhrasesInHaystack(facts.haystack, &MyKeywords, scratch);
            if (phrases == 0) {
                keywordDetails.push_back(detailRow(
                    kTip, topic,
                    fill(u"The anchor text for the outgoing link '{}' is '{}' which does not contain any of your keywords.",
                         {url, anchor})));
            }
            platform::Thread::YieldToNext();
        }
    }

    const QList<LinkItem> incoming = m_incoming ? database.GetLinksToURL(pageURL, siteFolder, m_incoming.get())
                                                : database.GetLinksToURL(pageURL, false, siteFolder);
    const qint64 incomingCount = incoming.size();
    if (incoming.isEmpty()) {
        heading.AddSuggestion(kWarning, topic, noIncomingLinks());
    } else {
        // Anchors that differ only in letter case are one entry, spelled as first seen.
        platform::Dictionary tally;
        QStringList engineAnchors; // each link's, stripped once
        engineAnchors.reserve(incoming.size());
        for (const LinkItem &link : incoming) {
            const QString text = link.GetSearchEngineAnchor();
            engineAnchors << text;
            tally.Value(text, tally.Lookup(text, 0).toInt() + 1);
            platform::Thread::YieldToNext();
        }

        if (tally.Count() == 1) {
            const QString text = tally.Key(0);
            fileRung(heading, kOnlyIncomingAnchor, MyKeywords.HasKey(text) ? 1 : 0,
                     {text, num(tally.ValueAt(0).toInt())});
        } else {
            for (qsizetype i = 0; i < incoming.size(); ++i) {
                const LinkItem &link = incoming.at(i);
                if (keywordPhrases(engineAnchors.at(i)) == 0) {
                    heading.AddSuggestion(kTip, topic, fill(incomingWithoutKeyword(),
                                                            {linkingPageName(siteFolder, link.GetURL()), link.GetAnchor()}));
                }
                platform::Thread::YieldToNext();
            }
            for (int i = 0; i < tally.Count(); ++i) {
                const QString text = tally.Key(i);
                const qint64 count = tally.ValueAt(i).toInt();
                // share = count / links, compared and rounded (a half up) in whole numbers so that a
                // share of exactly a tenth never tips over by a rounding error.
                if (count * 10 > incomingCount && keywordPhrases(text) == 0) {
                    const qint64 percentage = (200 * count + incomingCount) / (2 * incomingCount);
                    heading.AddSuggestion(kWarning, topic,
                                          fill(frequentIncomingAnchor(), {text, num(count), num(percentage)}));
                }
                platform::Thread::YieldToNext();
            }
        }
    }
    TotalIncomingLinks = static_cast<int>(incomingCount);

    const struct
    {
        const std::vector<cSuggestion> &list;
        int type;
        QString text;
    } summaries[] = {
        {lengthDetails, kError,
         QStringLiteral("This web page has {} link(s) whose anchor text does not contain an optimal number of words. "
                        "Using too many, or too little words in your anchor text could negatively affect your search "
                        "engine rankings or be mistakenly flagged as SPAM.")},
        {missingDetails, kError,
         QStringLiteral("This web page links to {} web page(s) that cannot be found. Linking to pages that don't exist "
                        "can hurt the credibility of your web site and can negatively affect your search engine "
                        "rankings.")},
        {keywordDetails, kTip,
         QStringLiteral("This web page links to {} other page(s) without using your targeted keywords in the anchor "
                        "text. Using keywords when linking to other pages can help improve your rankings in search "
                        "engines for those terms.")},
    };
    for (const auto &summary : summaries) {
        if (summary.list.empty())
            continue;
        heading.AddSuggestion(summary.type, topic, fill(summary.text, {num(static_cast<qint64>(summary.list.size()))}));
        heading.SetItemsFor(heading.Lastindex, summary.list);
    }

    allSuggestions->AddItem(std::move(heading));
}
