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

QString anchorMessage(const QString &url, const QString &rest)
{
    return QStringLiteral("Your ") + QStringLiteral("anchor") + QStringLiteral(" text for  '") + url + rest;
}

cSuggestion detail(int type, const QString &topic, const QString &message)
{
    cSuggestion wrapper;
    wrapper.AddSuggestion(type, topic, message);
    return wrapper;
}

} // namespace

void AnalyzeSite::AnalyzeLinks()
{
    const QString topic = QStringLiteral("Links");
    DBAnalyze &database = db();
    cSuggestionHeading heading;
    heading.Heading = topic;

    const FolderItem siteFolder = database.GetWebsiteFolder();
    const int linkTotal = database.GetTotalLinkCountForURL(pageId());
    if (linkTotal > 100) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("This web page contains ") + num(linkTotal)
                                  + QStringLiteral(" outgoing links. You should not have more than 100 links on "
                                                   "each of your web pages."));
    } else if (linkTotal < 1) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("This web page does not contain any outgoing links. You should add "
                                             "links to related sub pages on your website or high quality third "
                                             "party websites that have related content."));
    }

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

    if (linkTotal > 0) {
        const QList<LinkItem> links = database.GetLinksForURL(pageId());
        const FolderItem pageFile = FolderItem::fromURLPath(database.GetFoundURLForId(pageId()));
        // Relative links are looked up only for a page that lies in an existing site folder: a
        // project without one keeps its pages' paths relative, and there is no folder to start from.
        const bool canLookUp = FileCommands::FileIsOK(siteFolder) && !pageFile.isNull()
            && isInside(pageFile, siteFolder.NativePath());
        QStringList reportedMissing;
        QStringList foundStopwords;

        for (const LinkItem &link : links) {
            const QString url = link.GetURL();
            const QString anchor = link.GetAnchor();
            const QString engineAnchor = link.GetSearchEngineAnchor();

            // "//host/path" names another host with the page's own scheme: not a file of this site.
            const bool relative = !mURLs::isFullURL(url) && !url.startsWith(QLatin1String("//"));
            if (canLookUp && relative && !relativeTargetExists(url, pageFile, siteFolder)
                && !reportedMissing.contains(url, Qt::CaseInsensitive)) {
                missingDetails.push_back(
                    detail(kWarning, topic, QStringLiteral("The page at '") + url + QStringLiteral("' cannot be found.")));
                reportedMissing << url;
            }

            const int words = StringFunctions::GetWordCount(engineAnchor);
            if (words >= 13) {
                lengthDetails.push_back(detail(
                    kWarning, topic,
                    anchorMessage(url, QStringLiteral("' is '") + anchor + QStringLiteral("' and contains ") + num(words)
                                           + QStringLiteral(" words. You should remove uneccesary words and focus "
                                                            "only on your targeted keywords and keyword phrases. "
                                                            "Having this many words in your ")
                                           + QStringLiteral("anchor")
                                           + QStringLiteral(" will reduce your keyword density."))));
            } else if (words >= 9) {
                lengthDetails.push_back(detail(
                    kTip, topic,
                    anchorMessage(url, QStringLiteral("' is '") + anchor + QStringLiteral("' and contains ") + num(words)
                                           + QStringLiteral(" words. Consider shortening the number of words and "
                                                            "using only a single keyword or shorter keyword phrase "
                                                            "to help improve your keyword density."))));
            } else if (words == 0) {
                lengthDetails.push_back(detail(
                    kWarning, topic,
                    anchorMessage(url, QStringLiteral("' has been left blank. Add a ") + QStringLiteral("anchor")
                                           + QStringLiteral(" to your link to help provide more information to "
                                                            "your visitors and search engines."))));
            }

            const int stopwordCount = StringFunctions::CountWordsInString(engineAnchor, stopwords.get(), foundStopwords);
            if (stopwordCount >= 5) {
                heading.AddSuggestion(
                    kWarning, topic,
                    anchorMessage(url, QStringLiteral("' contains a very high number of stop words, which are words "
                                                      "that search engines do not consider relevant when indexing "
                                                      "web pages. You should remove stop words to help search "
                                                      "engines focus only on your targeted keywords and allowing "
                                                      "room for more important keyword phrases in your web page "
                                                      "title. The following stop words were found in your ")
                                           + QStringLiteral("anchor") + QStringLiteral(" text: ")
                                           + foundStopwords.join(QStringLiteral(", "))));
            } else if (stopwordCount >= 2) {
                heading.AddSuggestion(
                    kTip, topic,
                    anchorMessage(url, QStringLiteral("' contains a high number of stop words, which are words that "
                                                      "search engines do not consider relevant when indexing web "
                                                      "pages. Try removing stop words to help search engines focus "
                                                      "only on your targeted keywords and allowing room for more "
                                                      "important keyword phrases. The following stop words were "
                                                      "found in your ")
                                           + QStringLiteral("anchor") + QStringLiteral(" text: ")
                                           + foundStopwords.join(QStringLiteral(", "))));
            }

            if (keywordPhrases(engineAnchor) == 0) {
                keywordDetails.push_back(detail(kTip, topic,
                                                QStringLiteral("The anchor text for the outgoing link '") + url
                                                    + QStringLiteral("' is '") + anchor
                                                    + QStringLiteral("' which does not contain any of your keywords.")));
            }
            platform::Thread::YieldToNext();
        }
    }

    const QList<LinkItem> incoming = database.GetLinksToURL(pageId(), false, siteFolder);
    const qint64 incomingCount = incoming.size();
    if (incoming.isEmpty()) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("This page does not have any incoming links from other pages on your "
                                             "website. Make sure at least one other web page links to this "
                                             "document so it can be found by your website visitors and by search "
                                             "engines."));
    } else {
        // Anchors that differ only in letter case are one entry, spelled as first seen.
        platform::Dictionary tally;
        for (const LinkItem &link : incoming) {
            const QString text = link.GetSearchEngineAnchor();
            tally.Value(text, tally.Lookup(text, 0).toInt() + 1);
            platform::Thread::YieldToNext();
        }

        if (tally.Count() == 1) {
            const QString text = tally.Key(0);
            const QString lead = QStringLiteral("The only keyword phrase used to link to this page is '") + text
                + QStringLiteral("' and is used '") + num(tally.ValueAt(0).toInt())
                + QStringLiteral("' time(s). This highly targets this page for this keyword and increases the "
                                 "chances of this page being shown as a Sitelink underneath your web page URL in "
                                 "search engine result pages.");
            if (MyKeywords.HasKey(text)) {
                heading.AddSuggestion(kTip, topic,
                                      lead
                                          + QStringLiteral(" If this is a highly targeted and important page on "
                                                           "your website, this is OK. Otherwise, consider using "
                                                           "other targeted keywords to link to this page."));
            } else {
                heading.AddSuggestion(kWarning, topic,
                                      lead
                                          + QStringLiteral(" However, this is not one of your targeted keywords. "
                                                           "Consider linking to this page using your targeted "
                                                           "keywords to make sure it ranks high for your target "
                                                           "users."));
            }
        } else {
            for (const LinkItem &link : incoming) {
                if (keywordPhrases(link.GetSearchEngineAnchor()) == 0) {
                    QString name = RelativePath::CreateRelativePath(siteFolder, link.GetURL(), false);
                    if (name.isEmpty())
                        name = link.GetURL();
                    heading.AddSuggestion(kTip, topic,
                                          QStringLiteral("The anchor text from the link on the page '") + name
                                              + QStringLiteral("' uses the phrase '") + link.GetAnchor()
                                              + QStringLiteral("' which does not contain any of your keywords. "
                                                               "Consider using your keywords for this page when "
                                                               "linking to it from other pages on your site. This "
                                                               "can greatly effect your search engine rankings for "
                                                               "these terms."));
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
                    heading.AddSuggestion(
                        kWarning, topic,
                        QStringLiteral("The anchor text '") + text + QStringLiteral("' is used '") + num(count)
                            + QStringLiteral("' times when linking to this page but is not one of your targeted "
                                             "keywords. This represents '")
                            + num(percentage)
                            + QStringLiteral("'% of all links to this page. If you are using the same anchor text "
                                             "to link to this page, it is a good idea to use one of your targeted "
                                             "keyword phrases. Search engines use the anchor text to help rank "
                                             "pages in their index so including keywords in your anchor text can "
                                             "greatly influence where you rank in search engines."));
                }
                platform::Thread::YieldToNext();
            }
        }
    }
    TotalIncomingLinks = static_cast<int>(incomingCount);

    if (!lengthDetails.empty()) {
        heading.AddSuggestion(kError, topic,
                              QStringLiteral("This web page has ") + num(static_cast<qint64>(lengthDetails.size()))
                                  + QStringLiteral(" link(s) whose anchor text does not contain an optimal number of "
                                                   "words. Using too many, or too little words in your anchor text "
                                                   "could negatively affect your search engine rankings or be "
                                                   "mistakenly flagged as SPAM."));
        heading.SetItemsFor(heading.Lastindex, lengthDetails);
    }
    if (!missingDetails.empty()) {
        heading.AddSuggestion(kError, topic,
                              QStringLiteral("This web page links to ") + num(static_cast<qint64>(missingDetails.size()))
                                  + QStringLiteral(" web page(s) that cannot be found. Linking to pages that don't "
                                                   "exist can hurt the credibility of your web site and can "
                                                   "negatively affect your search engine rankings."));
        heading.SetItemsFor(heading.Lastindex, missingDetails);
    }
    if (!keywordDetails.empty()) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("This web page links to ") + num(static_cast<qint64>(keywordDetails.size()))
                                  + QStringLiteral(" other page(s) without using your targeted keywords in the "
                                                   "anchor text. Using keywords when linking to other pages can help "
                                                   "improve your rankings in search engines for those terms."));
        heading.SetItemsFor(heading.Lastindex, keywordDetails);
    }

    allSuggestions->AddItem(std::move(heading));
}
