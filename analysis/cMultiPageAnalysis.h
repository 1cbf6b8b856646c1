#pragma once

#include "HTMLPageParser.h"

#include <db/records/cCompetitorPageInfo.h>
#include <platform/Dictionary.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DBAnalyze;

// How one keyword is used by the pages that rank best for it on one engine: every stored page is
// analysed for Keyword and the counts, densities and prominences of its title, description, images,
// headers, links and bold text are reduced to means and sample deviations. Means divide by the
// number of addresses N (the title and description by N although a page may lack them); deviations
// divide by N - 1 and are 0 when that is 0; the per-element figures in Stats divide by the number
// of elements E and E - 1, and hold "not a number" where that divisor is 0.
//
// One object stands for one keyword and one address list: holders keep it for reuse and ask
// IsAnalyzedFor before reading it again; every Analyze starts afresh from the current Keyword.
// Runs on its caller's thread, yielding once per page.
class cMultiPageAnalysis final
{
public:
    // The stored page of an address; an empty record when nothing is stored.
    using PageLookup = std::function<cCompetitorPageInfo(const QString &url)>;

    // Reads the pages stored for the addresses in the project database's seResults; db must outlive
    // every Analyze of this object.
    cMultiPageAnalysis(DBAnalyze &db, const QStringList &urls);
    cMultiPageAnalysis(PageLookup lookup, const QStringList &urls);

    // Analyses every page and computes every figure, then calls Done (also for an empty list).
    void Analyze();
    // True once Analyze ran for this keyword (letter case ignored) and exactly these addresses.
    bool IsAnalyzedFor(const QString &keyword, const QStringList &urls) const;
    const QStringList &URLs() const { return m_urls; }

    // The seResults row of url, as DBAnalyze keeps competitor pages; empty when there is none.
    static cCompetitorPageInfo StoredPage(DBAnalyze &db, const QString &url);

    QString Keyword;                    // set before Analyze
    std::function<void()> Done;         // raised at the end of every Analyze

    double averageTitleCount = -1.0;    // rounded up
    int deviationTitleCount = 0;        // rounded
    int averageTitleDensity = 0;        // truncated
    int averageTitleProminence = 0;     // truncated
    int deviationTitleDensity = 0;      // about the truncated mean, rounded up
    int deviationTitleProminence = 0;   // about the truncated mean, rounded up
    double averageDescriptionCount = -1.0;
    double averageDescriptionDensity = 0;
    double averageDescriptionProminence = 0;
    int deviationDescriptionCount = 0;
    int deviationDescriptionDensity = 0;
    int deviationDescriptionProminence = 0;
    double averageImageCount = 0;       // of the per-page sums over the page's images
    double averageImageDensity = 0;
    int deviationImageCount = 0;
    int deviationImageDensity = 0;
    int averageH1HeaderTagCount = 0;    // h1 headers per page, rounded
    // "average|deviation" + "Header|Link|Bold" + "Count|Density", all rounded up.
    platform::Dictionary Stats;
    // One analysed page per address, in address order.
    std::vector<std::shared_ptr<HTMLPageParser>> urlInfo;

private:
    void resetFigures();
    void DoNextUrl(const QString &url);
    void titleGroup();
    void descriptionGroup();
    void imageGroup();
    void headerFigures();
    // Means and deviations over every element of one kind, over all pages.
    void elementGroup(const std::vector<const htmlItem *> &items, const QString &kind);

    PageLookup m_lookup;
    QStringList m_urls;
    int urlCount = 0;
    bool m_analyzed = false;
    QString m_analyzedKeyword;
};
