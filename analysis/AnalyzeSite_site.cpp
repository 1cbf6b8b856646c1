// The site overview: the program's .htaccess block (preferred domain, 404 page), robots.txt
// (sitemap location, excluded pages) and, over every indexed page, the pages without keywords and
// the duplicated, missing, long and short descriptions and titles.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "HTTPRobots.h"
#include "chtaccessReader.h"

#include <db/DBAnalyze.h>
#include <foundation/RelativePath.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>

#include <QStringList>

#include <memory>
#include <vector>

using namespace AnalyzeSiteRules;
using platform::FolderItem;

namespace {

// A page as the lists show it: its path below the site folder, else its address.
QString shownPath(const FolderItem &siteFolder, const QString &address)
{
    // An empty result means no path below the site folder could be formed, so the address itself
    // is shown and a row never ends up with a blank name.
    const QString path = RelativePath::CreateRelativePath(siteFolder, address, false);
    return path.isEmpty() ? address : path;
}

// Builds one wrapper per address, in the order given, for use as the detail rows under a summary
// suggestion. The row's message is before + path + after; with both left at their empty defaults
// it is the bare path. The messages go in as they are, without the "{}" filling that the ladders
// use, so braces in an address stay untouched.
std::vector<cSuggestion> pageDetails(const FolderItem &siteFolder, const QStringList &addresses, int type,
                                     const QString &topic, const QString &before = {}, const QString &after = {})
{
    std::vector<cSuggestion> wrappers;
    for (const QString &address : addresses) {
        cSuggestion wrapper;
        // The finding is the wrapper's first child, the same shape that detailRow describes; the
        // wrapper itself carries no text.
        wrapper.AddSuggestion(type, topic, before + shownPath(siteFolder, address) + after);
        wrappers.push_back(std::move(wrapper));
        // Lists can run to a couple of hundred rows, so other threads get a turn after each one.
        platform::Thread::YieldToNext();
    }
    return wrappers;
}

// Pages without a row of that meta name holding a non-empty value: a page that has no such row at
// all lacks it as much as one whose row is empty. Keywords count as empty when only spaces remain,
// as the page run reads them.
const QString &lacksMetaCondition(bool keywords)
{
    // NOT EXISTS rather than a join: a page with several keywords rows is still counted once, and
    // a single filled row is enough to clear it. A null caption becomes '' through ifnull, and
    // trim turns '   ' into '' too, so both count as lacking. The text refers to ourWebsite.urlid
    // by table name, so a query using it must select from ourWebsite without an alias.
    static const QString keywordCondition = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM meta WHERE meta.urlid=ourWebsite.urlid AND meta.name='keywords' "
        "AND trim(ifnull(meta.caption,''))<>'')");
    // No trim here: a description of three spaces counts as present, while keywords of three
    // spaces count as lacking.
    static const QString descriptionCondition = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM meta WHERE meta.urlid=ourWebsite.urlid AND meta.name='description' "
        "AND ifnull(meta.caption,'')<>'')");
    return keywords ? keywordCondition : descriptionCondition;
}

qint64 countPagesLacking(DBAnalyze &database, bool keywords)
{
    // Uses the same condition text as pagesLacking, so the number in a summary and the rows listed
    // under it follow one definition.
    std::unique_ptr<platform::RecordSet> rs
        = database.SQLSelect(QStringLiteral("SELECT count(*) FROM ourWebsite WHERE ") + lacksMetaCondition(keywords));
    // No record set or no row counts as zero pages, and the callers then file no suggestion.
    if (!rs || rs->Eof())
        return 0;
    // IdxField counts columns from 1, so this is the count(*) column.
    return rs->IdxField(1).Int64Value();
}

QStringList pagesLacking(DBAnalyze &database, bool keywords, qint64 limit)
{
    QStringList addresses;
    // The limit is bound to the "?" while the condition is fixed text joined into the statement.
    // Ordering by urlid keeps the list in the same order from run to run as long as the pages stay
    // the same.
    std::unique_ptr<platform::RecordSet> rs = database.SQLSelect(
        QStringLiteral("SELECT url FROM ourWebsite WHERE ") + lacksMetaCondition(keywords)
            + QStringLiteral(" ORDER BY urlid LIMIT ?"),
        {limit});
    // A null record set skips the loop and gives an empty list.
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        // The stored url is passed through AppendFullURL first, because shownPath expects an
        // address it can compare with the site folder.
        addresses << database.AppendFullURL(rs->IdxField(1).StringValue());
        platform::Thread::YieldToNext();
    }
    return addresses;
}

const QString &uniqueDescription()
{
    // Starts with a space because it is appended straight after the full stop of the caller's
    // sentence. It is built once and returned by reference, as titleLengthAdvice is.
    static const QString text = QStringLiteral(
        " All pages on your website should have a unique description that accurately describes the content on the "
        "page.");
    return text;
}

const QString &titleLengthAdvice()
{
    static const QString text = QStringLiteral(
        " All pages on your website should have a title tag between 40 and 120 characters long. Long title tags may be "
        "considered SPAM by some search engines.");
    return text;
}

} // namespace

// Files four headings in a fixed order: site, keywords, descriptions, titles. Each is added even
// when nothing was found for it, so an empty heading is a normal result. Either robots or htaccess
// may be null, and the checks that depend on it are then skipped. The database is needed by all
// the later parts.
void AnalyzeSite::AnalyzeWebsite(DBAnalyze *database, HTTPRobots *robots, chtaccessReader *htaccess)
{
    // Comes before the first db() call, since the run's database is handed over here.
    beginSiteRun(database);
    DBAnalyze &site = db();
    const FolderItem siteFolder = site.GetWebsiteFolder();

    {
        const QString topic = QStringLiteral("Site Overview");
        cSuggestionHeading heading;
        heading.Heading = topic;
        // A file that is there but was not read (a named pipe, a device, a file over the limit) is named, and
        // the tips that would judge its settings are left out: they would describe a file that is not there.
        if (htaccess && !htaccess->ReadRefusal().isEmpty())
            heading.AddSuggestion(kWarning, topic, htaccess->ReadRefusal());
        // Tested apart from the .htaccess refusal, so one run can report both.
        if (robots && !robots->ReadRefusal().isEmpty())
            heading.AddSuggestion(kWarning, topic, robots->ReadRefusal());
        if (htaccess && htaccess->ReadRefusal().isEmpty()) {
            if (htaccess->preferredDomain == chtaccessReader::domainNoPreference) {
                heading.AddSuggestion(kWarning, topic,
                                      QStringLiteral("Set your preferred domain to either the www version or the "
                                                     "non-www version. Setting this option can instantly boost your "
                                                     "website's link popularity which influences where your "
                                                     "website ranks in search engines."));
            }
            if (htaccess->ErrorDocument404.isEmpty()) {
                heading.AddSuggestion(kWarning, topic,
                                      QStringLiteral("You do not have a default 404 not found page on your website. "
                                                     "Provide a default page that will appear if there is a broken "
                                                     "link on your website."));
            }
        }
        // An empty refusal is what marks the settings as readable; a refused file has had its
        // warning above and gets no tips here.
        if (robots && robots->ReadRefusal().isEmpty()) {
            if (robots->XMLFileLocations.isEmpty()) {
                heading.AddSuggestion(kTip, topic,
                                      QStringLiteral("You have not specified the location of your XML Sitemap file "
                                                     "in your robots.txt file. Use the Site Settings window to "
                                                     "specify the location of any XML Sitemap files so that all "
                                                     "compatible search engines can find them."));
            }
            // An "Allow" rule lets robots in: only the disallowed paths are pages left unindexed.
            const QStringList blocked = robots->BlockedPaths();
            if (!blocked.isEmpty()) {
                // The rows are built before the summary because the summary quotes their number:
                // three blocked paths give "The following 3 web page(s)".
                std::vector<cSuggestion> children;
                for (const QString &path : blocked) {
                    cSuggestion wrapper;
                    wrapper.AddSuggestion(kWarning, topic,
                                          QStringLiteral("The pages at ") + path
                                              + QStringLiteral(" will not be indexed some robots."));
                    children.push_back(std::move(wrapper));
                    platform::Thread::YieldToNext();
                }
                heading.AddSuggestion(kTip, topic,
                                      QStringLiteral("The following ") + num(static_cast<qint64>(children.size()))
                                          + QStringLiteral(" web page(s) will not be indexed by some robots. Check "
                                                           "the Site Settings window to add or remove pages you do "
                                                           "not want indexed."));
                // Lastindex is read right after AddSuggestion so that the rows land under the
                // summary just filed. Another AddSuggestion in between would move them to the
                // wrong one. The same pairing is used for every list below.
                heading.SetItemsFor(heading.Lastindex, children);
            }
        }
        // The heading is moved away here, so it must be complete by now; each block declares a
        // fresh one.
        allSuggestions->AddItem(std::move(heading));
    }

    {
        const QString topic = QStringLiteral("Keywords Overview");
        cSuggestionHeading heading;
        heading.Heading = topic;
        const qint64 count = countPagesLacking(site, true);
        if (count >= 1) {
            heading.AddSuggestion(kError, topic,
                                  QStringLiteral("There are ") + num(count)
                                      + QStringLiteral(" page(s) on this website that don't have any keywords. Each "
                                                       "page should be optimized for 2-4 keyword phrases."));
            // Up to 200 pages are named one by one; at 201 the summary stands alone.
            if (count <= 200) {
                // The count doubles as the query's limit, so there are never more rows than the
                // summary announces, even if pages are added between the two queries.
                heading.SetItemsFor(heading.Lastindex,
                                    pageDetails(siteFolder, pagesLacking(site, true, count), kError, topic,
                                                QStringLiteral("The web page at '"),
                                                QStringLiteral("' does not have any keywords assigned to it.")));
            }
        }
        allSuggestions->AddItem(std::move(heading));
    }

    {
        const QString topic = QStringLiteral("Description Tag Overview");
        cSuggestionHeading heading;
        heading.Heading = topic;

        // Keyed by the description text, with the number of pages using it as the value. An entry
        // 'Welcome' with value 3 reads "There are 3 page(s) on this website that use the
        // description 'Welcome'."
        const platform::Dictionary duplicates = site.ourWebsiteGetDuplicateDescriptionTags().NumDuplicates;
        for (int i = 0; i < duplicates.Count(); ++i) {
            const QString description = duplicates.Key(i);
            const int count = duplicates.ValueAt(i).toInt();
            heading.AddSuggestion(kError, topic,
                                  QStringLiteral("There are ") + num(count)
                                      + QStringLiteral(" page(s) on this website that use the description '")
                                      + description
                                      + QStringLiteral("'.") + uniqueDescription());
            // The first test looks at the whole set: with 11 different descriptions none of them
            // gets rows, however few pages each has. Together the two tests keep the rows to about
            // 10 × 19 = 190.
            if (duplicates.Count() <= 10 && count < 20) {
                heading.SetItemsFor(heading.Lastindex,
                                    pageDetails(siteFolder, site.ourWebsiteURLsMatchingDescriptionTag(description, count),
                                                kError, topic));
            }
            platform::Thread::YieldToNext();
        }

        const qint64 missing = countPagesLacking(site, false);
        if (missing >= 1) {
            heading.AddSuggestion(kError, topic,
                                  QStringLiteral("There are ") + num(missing)
                                      + QStringLiteral(" page(s) on this website that do not have a description tag.")
                                      + uniqueDescription());
            // Here 199 pages are listed and 200 are not, one fewer than for keywords.
            if (missing < 200)
                heading.SetItemsFor(heading.Lastindex,
                                    pageDetails(siteFolder, pagesLacking(site, false, missing), kError, topic));
        }

        const platform::Dictionary longOnes = site.ourWebsiteGetLongDescriptionTags().NumDuplicates;
        // Only the first entry is read, and its value is the number of pages; its key plays no
        // part. The test also keeps ValueAt(0) from being asked of an empty dictionary.
        if (longOnes.Count() > 0) {
            const int count = longOnes.ValueAt(0).toInt();
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("There are ") + num(count)
                                      + QStringLiteral(" page(s) on this website that have a long description tag. "
                                                       "Keep your description tags to about 100-200 characters long. "
                                                       "Description tags that are too long may be ignored by search "
                                                       "engines and flagged as SPAM."));
            if (count < 200)
                heading.SetItemsFor(heading.Lastindex,
                                    pageDetails(siteFolder, site.ourWebsiteGetPathsforLongDescriptionTags(count), kError,
                                                topic));
        }

        const platform::Dictionary shortOnes = site.ourWebsiteGetShortDescriptionTags().NumDuplicates;
        // Read the same way as the long descriptions: the first entry's value is the page count,
        // and an empty dictionary files nothing.
        if (shortOnes.Count() > 0) {
            const int count = shortOnes.ValueAt(0).toInt();
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("There are ") + num(count)
                                      + QStringLiteral(" page(s) on this website that have a short description tag. "
                                                       "Keep your description tags to about 100-200 characters long "
                                                       "as short description tags may be ignored by search engines."));
            if (count < 200)
                heading.SetItemsFor(heading.Lastindex,
                                    pageDetails(siteFolder, site.ourWebsiteGetPathsforShortDescriptionTags(count),
                                                kError, topic));
        }
        allSuggestions->AddItem(std::move(heading));
    }

    {
        const QString topic = QStringLiteral("Title Tag Overview");
        cSuggestionHeading heading;
        heading.Heading = topic;
        // Files one suggestion per entry and no detail rows. With quoteTitle the entry's key goes
        // between before and after: key 'Home' with value 4 gives "There are 4 page(s) on this
        // website that use the title 'Home'." and then the advice. Without it the key is left out.
        // An empty dictionary files nothing. The lambda captures heading by reference, so its
        // calls must come before heading is moved into allSuggestions.
        auto eachEntry = [&](const siteWideStructure &finding, int type, const QString &before, const QString &after,
                             bool quoteTitle) {
            // A reference is enough: the structure passed in lives until the call ends.
            const platform::Dictionary &entries = finding.NumDuplicates;
            for (int i = 0; i < entries.Count(); ++i) {
                const QString text = QStringLiteral("There are ") + num(entries.ValueAt(i).toInt()) + before
                    + (quoteTitle ? entries.Key(i) : QString()) + after;
                heading.AddSuggestion(type, topic, text);
                platform::Thread::YieldToNext();
            }
        };
        eachEntry(site.ourWebsiteGetDuplicateTitleTags(), kError,
                  QStringLiteral(" page(s) on this website that use the title '"),
                  QStringLiteral("'. All pages on your website should have a unique title that accurately describes "
                                 "the content on the page."),
                  true);
        // The advice goes into before, since no title is quoted and the sentence is already
        // complete there.
        eachEntry(site.ourWebsiteGetLongTitleTags(), kWarning,
                  QStringLiteral(" page(s) on this website that have long title tags.") + titleLengthAdvice(), {}, false);
        eachEntry(site.ourWebsiteGetShortTitleTags(), kWarning,
                  QStringLiteral(" page(s) on this website that have short title tags.") + titleLengthAdvice(), {},
                  false);
        eachEntry(site.ourWebsiteGetEmptyTitleTags(), kError,
                  QStringLiteral(" page(s) on this website that have no title tags. Your web page title tag is the "
                                 "most important on page optimization that helps influence your web sites rankings "
                                 "in search engine."),
                  {}, false);
        allSuggestions->AddItem(std::move(heading));
    }

    // Raised last, once all four headings are in allSuggestions, so a listener finds the full
    // overview. There is no early return above, so a run without findings gets here too.
    raiseFinished();
}
