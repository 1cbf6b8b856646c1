/*
 * Turns a list of addresses into keyword figures in two phases: each address is looked up, parsed
 * and appended to urlInfo, then the group methods walk urlInfo and fill the public fields and
 * Stats. The groups read only what the parsers hold, so they must run after the last page has been
 * added. Title, description and image figures are taken per page, while headers, links and bold
 * text are pooled over the pages and go through elementGroup. IsAnalyzedFor compares a request
 * with the keyword and addresses of the last completed run.
 */
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A figure that is not a finite number (a deviation over a single page) becomes 0 rather than
// an undefined conversion.
int toInt(double value)
{
    // Not-a-number would pass through std::clamp unchanged, so it has to be caught before the
    // range is applied.
    if (!std::isfinite(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    // Converting a double outside the range of int is undefined, hence the clamp. The conversion
    // itself drops the fraction, so callers round first: 2.1 passed through std::ceil arrives as
    // 3.
    return int(std::clamp(value, low, high));
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

// Sample standard deviation from a sum of squared differences; 0 with no second page to compare.
double sampleDeviation(double squares, int divisor)
{
    return divisor > 0 ? std::sqrt(squares / divisor) : 0.0;
}

} // namespace

// The lambda keeps a reference to db and queries it once per address during Analyze; nothing is
// read at construction.
cMultiPageAnalysis::cMultiPageAnalysis(DBAnalyze &db, const QStringList &urls)
    : cMultiPageAnalysis([&db](const QString &url) { return StoredPage(db, url); }, urls)
{
}

cMultiPageAnalysis::cMultiPageAnalysis(PageLookup lookup, const QStringList &urls)
    : m_lookup(std::move(lookup)), m_urls(urls), urlCount(int(urls.size()))
{
}

cCompetitorPageInfo cMultiPageAnalysis::StoredPage(DBAnalyze &db, const QString &url)
{
    cCompetitorPageInfo page;
    const std::unique_ptr<platform::RecordSet> rows =
        db.SQLSelect(QStringLiteral("SELECT * FROM seResults WHERE url=? LIMIT 1"), {url});
    // A null record set and one without rows both yield the default record, so a caller can't tell
    // a failed query from an address that isn't stored.
    if (!rows || rows->Eof())
        return page;
    page.PageContent = rows->Field(QStringLiteral("content")).StringValue();
    page.TotalPageSize = rows->Field(QStringLiteral("pageSize")).IntegerValue();
    page.contentType = rows->Field(QStringLiteral("contentType")).StringValue();
    page.XMLSitemapPriority = float(rows->Field(QStringLiteral("sitemapPriority")).DoubleValue());
    page.Title = rows->Field(QStringLiteral("title")).StringValue();
    page.setHTTPStatusCode(rows->Field(QStringLiteral("httpStatus")).IntegerValue());
    return page;
}

bool cMultiPageAnalysis::IsAnalyzedFor(const QString &keyword, const QStringList &urls) const
{
    // m_analyzed is tested first because the stored keyword is empty before the first run and
    // would equal an empty request. The stored keyword is used, not Keyword, which a holder may
    // have changed since. The address lists must also agree in order.
    return m_analyzed && platform::TextEquals(m_analyzedKeyword, keyword) && m_urls == urls;
}

void cMultiPageAnalysis::resetFigures()
{
    // Cleared first and set again only at the end of Analyze, so a run cut short by an exception
    // doesn't count as analysed.
    m_analyzed = false;
    urlInfo.clear();
    Stats.Clear();
    averageTitleCount = -1.0;
    averageDescriptionCount = -1.0;
    deviationTitleCount = averageTitleDensity = averageTitleProminence = 0;
    deviationTitleDensity = deviationTitleProminence = 0;
    averageDescriptionDensity = averageDescriptionProminence = 0;
    deviationDescriptionCount = deviationDescriptionDensity = deviationDescriptionProminence = 0;
    averageImageCount = averageImageDensity = 0;
    deviationImageCount = deviationImageDensity = 0;
    averageH1HeaderTagCount = 0;
}

void cMultiPageAnalysis::Analyze()
{
    // Every run starts from nothing, so a changed Keyword is measured anew instead of the figures
    // being taken again from the pages analysed for the previous one.
    resetFigures();
    const QString keyword = Keyword;
    // The groups divide by the number of addresses, so an empty list skips them: the title and
    // description count averages stay at -1 and Stats stays empty, yet the run still counts as
    // analysed.
    if (!m_urls.isEmpty()) {
        for (const QString &url : std::as_const(m_urls))
            DoNextUrl(url);
        titleGroup();
        descriptionGroup();
        imageGroup();
        headerFigures();

        // The pointers refer to elements owned by the parsers in urlInfo, so urlInfo must not
        // change while they are in use.
        std::vector<const htmlItem *> items;
        for (const auto &page : urlInfo)
            for (const htmlLink &link : page->links)
                items.push_back(&link);
        elementGroup(items, QStringLiteral("Link"));

        items.clear();
        for (const auto &page : urlInfo)
            for (const htmlTag &bold : page->boldText)
                items.push_back(&bold);
        elementGroup(items, QStringLiteral("Bold"));
    }
    // Recorded before Done is called, so a handler that asks IsAnalyzedFor already gets the new
    // state.
    m_analyzedKeyword = keyword;
    m_analyzed = true;
    if (Done)
        Done();
}

void cMultiPageAnalysis::DoNextUrl(const QString &url)
{
    auto parser = std::make_shared<HTMLPageParser>();
    // An address without a stored page is still parsed, with empty content, and appended. That
    // keeps urlInfo at one entry per address, in step with the divisor urlCount.
    const cCompetitorPageInfo page = m_lookup ? m_lookup(url) : cCompetitorPageInfo();
    parser->Content = page.PageContent;
    parser->URL = url;
    parser->KeywordPhrase = Keyword;
    parser->AnalyzePage();
    urlInfo.push_back(std::move(parser));
    platform::Thread::YieldToNext();
}

// Two passes: sums for the means, then squared differences from them. A page without a title adds
// to neither sum but still counts in n: title counts 1 and 2 plus one page without a title give a
// mean of 3 / 3 = 1.
void cMultiPageAnalysis::titleGroup()
{
    const int n = urlCount;
    double count = 0, density = 0, prominence = 0;
    for (const auto &page : urlInfo) {
        if (page->Title) {
            count += page->Title->Count;
            density += page->Title->Density;
            prominence += page->Title->Prominence;
        }
    }
    const double countMean = count / n;
    // Truncated before the second pass, which measures from this whole number. Densities 2 and 5
    // average 3.5, stored as 3; the squares are 1 + 4 = 5, and the root 2.24 is rounded up to 3.
    averageTitleDensity = toInt(std::trunc(density / n));
    averageTitleProminence = toInt(std::trunc(prominence / n));

    double countSquares = 0, densitySquares = 0, prominenceSquares = 0;
    for (const auto &page : urlInfo) {
        if (page->Title) {
            countSquares += std::pow(page->Title->Count - countMean, 2);
            densitySquares += std::pow(page->Title->Density - averageTitleDensity, 2);
            prominenceSquares += std::pow(page->Title->Prominence - averageTitleProminence, 2);
        }
    }
    // Only the count deviation is rounded to nearest. Counts 1 and 3 give a root of 1.41, stored
    // as 1, where the same values as densities would give 2.
    deviationTitleCount = toInt(roundHalfUp(sampleDeviation(countSquares, n - 1)));
    deviationTitleDensity = toInt(std::ceil(sampleDeviation(densitySquares, n - 1)));
    deviationTitleProminence = toInt(std::ceil(sampleDeviation(prominenceSquares, n - 1)));
    averageTitleCount = std::ceil(countMean);
}

void cMultiPageAnalysis::descriptionGroup()
{
    const int n = urlCount;
    const QString name = QStringLiteral("description");
    double count = 0, density = 0, prominence = 0;
    for (const auto &page : urlInfo) {
        if (const htmlMetaTag *tag = page->GetMetaTag(name)) {
            count += tag->Count;
            density += tag->Density;
            prominence += tag->Prominence;
        }
    }
    const double countMean = count / n;
    const double densityMean = density / n;
    const double prominenceMean = prominence / n;

    double countSquares = 0, densitySquares = 0, prominenceSquares = 0;
    for (const auto &page : urlInfo) {
        if (const htmlMetaTag *tag = page->GetMetaTag(name)) {
            countSquares += std::pow(tag->Count - countMean, 2);
            densitySquares += std::pow(tag->Density - densityMean, 2);
            prominenceSquares += std::pow(tag->Prominence - prominenceMean, 2);
        }
    }
    deviationDescriptionCount = toInt(std::ceil(sampleDeviation(countSquares, n - 1)));
    deviationDescriptionDensity = toInt(std::ceil(sampleDeviation(densitySquares, n - 1)));
    deviationDescriptionProminence = toInt(std::ceil(sampleDeviation(prominenceSquares, n - 1)));
    averageDescriptionCount = std::ceil(countMean);
    averageDescriptionDensity = std::ceil(densityMean);
    averageDescriptionProminence = std::ceil(prominenceMean);
}

// The unit is the page, not the image. A page without images enters perPage as zeros and so widens
// the deviation: page sums 3 and 0 give mean 1.5, stored as 2, and a root of 2.12, stored as 3.
void cMultiPageAnalysis::imageGroup()
{
    const int n = urlCount;
    std::vector<std::pair<double, double>> perPage; // count and density summed over the page's images
    perPage.reserve(urlInfo.size());
    double count = 0, density = 0;
    for (const auto &page : urlInfo) {
        double pageCount = 0, pageDensity = 0;
        for (const htmlImage &image : page->images) {
            pageCount += image.Count;
            pageDensity += image.Density;
        }
        perPage.emplace_back(pageCount, pageDensity);
        count += pageCount;
        density += pageDensity;
    }
    const double countMean = count / n;
    const double densityMean = density / n;
    double countSquares = 0, densitySquares = 0;
    for (const auto &[pageCount, pageDensity] : perPage) {
        countSquares += std::pow(pageCount - countMean, 2);
        densitySquares += std::pow(pageDensity - densityMean, 2);
    }
    deviationImageCount = toInt(std::ceil(sampleDeviation(countSquares, n - 1)));
    averageImageCount = std::ceil(countMean);
    deviationImageDensity = toInt(std::ceil(sampleDeviation(densitySquares, n - 1)));
    averageImageDensity = std::ceil(densityMean);
}

void cMultiPageAnalysis::headerFigures()
{
    // One walk serves two figures: h1 headers are counted per page, while headers of every level
    // are pooled for elementGroup.
    int h1 = 0;
    std::vector<const htmlItem *> items;
    for (const auto &page : urlInfo) {
        for (const htmlHeaderTag &header : page->Headers) {
            if (platform::TextEquals(header.level, QStringLiteral("h1")))
                ++h1;
            items.push_back(&header);
        }
    }
    // The cast keeps the fraction that integer division would lose: 3 headers on 2 pages give 1.5,
    // rounded to 2.
    averageH1HeaderTagCount = toInt(roundHalfUp(double(h1) / urlCount));
    elementGroup(items, QStringLiteral("Header"));
}

// Each element weighs the same whichever page it is on. Counts 1 and 2 give mean 1.5, stored as 2,
// and squares 0.5 over 1, whose root 0.71 is stored as 1.
void cMultiPageAnalysis::elementGroup(const std::vector<const htmlItem *> &items, const QString &kind)
{
    // Plain double arithmetic on purpose: with no element the means are 0/0 and with one the
    // deviations are 0/0, which Stats keeps as "not a number" (a Double, never made an integer).
    const double e = double(items.size());
    double count = 0, density = 0;
    for (const htmlItem *item : items) {
        count += item->Count;
        density += item->Density;
    }
    const double countMean = count / e;
    const double densityMean = density / e;
    double countSquares = 0, densitySquares = 0;
    for (const htmlItem *item : items) {
        countSquares += std::pow(item->Count - countMean, 2);
        densitySquares += std::pow(item->Density - densityMean, 2);
    }
    const QString averageCount = QStringLiteral("average") + kind + QStringLiteral("Count");
    const QString averageDensity = QStringLiteral("average") + kind + QStringLiteral("Density");
    Stats.Value(averageCount, countMean);
    Stats.Value(averageDensity, densityMean);
    // With no element the divisor is -1 and the sum 0, so the deviation is zero although the means
    // are not numbers.
    Stats.Value(QStringLiteral("deviation") + kind + QStringLiteral("Count"), std::ceil(std::sqrt(countSquares / (e - 1))));
    Stats.Value(averageCount, std::ceil(countMean));
    Stats.Value(QStringLiteral("deviation") + kind + QStringLiteral("Density"), std::ceil(std::sqrt(densitySquares / (e - 1))));
    Stats.Value(averageDensity, std::ceil(densityMean));
}
