#pragma once

#include "SiteSuggestion.h"
#include "cSuggestionCollection.h"

#include <db/records/cCompetitorPageInfo.h>
#include <platform/Dictionary.h>
#include <platform/FolderItem.h>
#include <platform/Thread.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DBAnalyze;
class IncomingLinkIndex;
class HTTPRobots;
namespace AnalyzeSiteRules {
struct ContentFacts;
}
class chtaccessReader;
class cMultiPageAnalysis;

// The SEO advisor: judges one indexed page of a local-site project (Analyze) or the whole site
// (AnalyzeWebsite) and leaves a tree of typed suggestions in allSuggestions. Both entries run on the
// caller's thread from first step to last and raise Finished before they return; the thread base is
// kept for the framework's shape, and its run does the page run. One object per window, reused for
// every run; the database belongs to the caller and is used only during a run.
//
// The rules live in one file each (AnalyzeSite_title.cpp, _meta, _headings, _links, _images, _body,
// _site); each files its findings under its own headings and appends them to allSuggestions as it
// ends. Every message is plain text with page content inserted as it stands.
class AnalyzeSite : public platform::Thread
{
public:
    // The owner's event; suggestions is the flat list, which stays empty: read sender.allSuggestions.
    using FinishedHandler = std::function<void(AnalyzeSite &sender, const std::vector<SiteSuggestion> &suggestions)>;

    AnalyzeSite();
    ~AnalyzeSite() override;

    // The page run over the page's stored facts. Set URL, Keyword, Urls (and multiParser when
    // statistics are at hand) first. Throws platform::NilObjectException without a database; an
    // exception from a rule ends the run without Finished.
    virtual void Analyze(qint64 pageId, DBAnalyze *db);
    // The site run; either reader may be null, and its checks are then skipped.
    virtual void AnalyzeWebsite(DBAnalyze *db, HTTPRobots *robots, chtaccessReader *htaccess);
    // The page run for each page in the order given, as Analyze one after another would run them
    // (URL, Keyword, Urls and multiParser as set): Finished after each page, with that page's result
    // in allSuggestions. The content rule's pure computation over a page's own source is made for
    // the pages ahead on helper threads, without the cooperative lock; everything that reads the
    // database, settings or word lists, and every rule, runs on this thread as in a page run.
    virtual void AnalyzePages(const QList<qint64> &pageIds, DBAnalyze *db);

    FinishedHandler Finished;

    std::vector<SiteSuggestion> MySuggestions;   // emptied by every run; no rule adds to it
    platform::Dictionary MyKeywords;             // the page's keyword phrases as keys; values ""
    int TotalIncomingLinks = 0;                  // links to the page, set by the link rules
    QString URL;                                 // the page's address as the caller knows it
    QString Keyword;                             // comparison keyword; "" means no comparison
    QStringList Urls;                            // top results for Keyword; empty means no comparison
    // Competitor statistics for Keyword over Urls. Shared with the window that may hand it over;
    // a run rebuilds it when it was made for another keyword or other addresses.
    std::shared_ptr<cMultiPageAnalysis> multiParser;
    QList<int> AllHeadings;
    // The result of the latest run, a new collection per run (never null after one); shared so that a
    // report may keep the result it shows while the next run replaces it here.
    std::shared_ptr<cSuggestionCollection> allSuggestions;

    // Characters deleted from a text before the page's keyword phrases are counted in it.
    static const QString &PhraseSplitSet();
    // Characters that catch the eye in result pages and may read as spam in numbers.
    static const QString &AttentionCharacters();
    // Characters of text (code points; a surrogate pair counts once), as messages and SQLite count.
    static int CharacterCount(const QString &text);

protected:
    // The thread's run event: a page run with what was last set.
    void Run() override;

    // The rules, called by the page run in the order title, meta, headers, links, images, file
    // name, body.
    virtual void AnalyzeTitle();       // "Title"
    virtual void AnalyzeMeta();        // "Meta Tags", "Description"
    virtual void AnalyzeHeaders();     // "Headers"
    virtual void AnalyzeLinks();       // "Links"; sets TotalIncomingLinks
    virtual void AnalyzeImages();      // "Images"
    virtual void AnalyzeFileName() {}  // judges nothing and files no heading
    virtual void AnalyzeBody();        // "Content"

    // Whether the rules compare the page with the competitor pages: Urls and Keyword are both set.
    bool doingCompetitive() const;

    // The advised use of the comparison keyword: the competitors' average (a whole number; a figure
    // that is no number reads 0) and the range from max(1, average - deviation) to average + deviation.
    struct CompetitorRange
    {
        qint64 average = 0;
        qint64 low = 1;
        qint64 high = 0;
    };
    static CompetitorRange competitorRange(double average, int deviation);

    // In a run over many pages, what was made ahead for this page from exactly this source; null in
    // a page run, and when the helper failed (the rule then makes it itself, as a page run does).
    std::shared_ptr<const AnalyzeSiteRules::ContentFacts> contentMadeAhead(const QString &source);

    // The name an incoming link's page is shown by: its path relative to the site folder, or its URL.
    // A run over many pages asks the file system once per linking page.
    QString linkingPageName(const platform::FolderItem &siteFolder, const QString &url);

    // The run's database; throws platform::NilObjectException when none was given.
    DBAnalyze &db() const;
    qint64 pageId() const { return myId; }

    // Start of a site run: kills a running thread, gives allSuggestions a new collection, empties
    // MySuggestions and takes the database.
    void beginSiteRun(DBAnalyze *database);
    // Raises Finished when a handler is attached.
    void raiseFinished();

private:
    void Go();
    // The framework kills a running thread before a run on the caller's thread begins.
    void killRunningThread();
    // Builds multiParser when there is none, or, comparing, when it was made for another keyword or
    // other addresses: stale statistics would judge the page against the wrong keyword.
    void prepareCompetitorStatistics();

    class ContentAhead; // the helper threads of AnalyzePages

    qint64 myId = 0;
    DBAnalyze *DB = nullptr;      // the caller's database, not owned
    ContentAhead *m_ahead = nullptr; // during AnalyzePages only
    qsizetype m_aheadPosition = 0;   // the place of the page being judged in AnalyzePages' list
    // linkingPageName's answers during AnalyzePages, for the site folder they were made for.
    QHash<QString, QString> m_linkingNames;
    QString m_linkingNamesFolder;
    // Whether a relative link leads to a file of the site, during AnalyzePages: by the folder it
    // starts from, the site folder and the link. A site's pages share most of their links.
    QHash<QString, bool> m_linkTargets;
    // The links to each page during AnalyzePages, built once from every stored link.
    std::shared_ptr<IncomingLinkIndex> m_incoming;
    // What the link rule takes from an anchor text alone, during AnalyzePages, by the anchor as
    // stored (markup included): a site's pages repeat most of their anchors.
    struct AnchorFacts
    {
        QString engineAnchor;  // LinkItem::GetSearchEngineAnchor()
        int words = 0;         // StringFunctions::GetWordCount(engineAnchor)
        int stopwords = 0;     // StringFunctions::CountWordsInString(engineAnchor, the stop words, found)
        QString stopwordsFound; // found, joined by ", "
        QString haystack;      // StringFunctions::PhraseHaystack(engineAnchor, PhraseSplitSet())
    };
    QHash<QString, AnchorFacts> m_anchorFacts;
    // The stop-word list m_anchorFacts was made with, held so that no other list takes its address.
    std::shared_ptr<platform::Dictionary> m_anchorStopwords;
    int m_anchorStopwordCount = 0;
    cCompetitorPageInfo pageinfo; // the competitor row stored for URL; no rule reads it
};
