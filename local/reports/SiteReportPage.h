#pragma once

#include <analysis/cSuggestionCollection.h>
#include <platform/Dictionary.h>

#include <QString>

// What the Reports window gives the page besides the advisor's findings.
struct SiteReportOptions
{
    bool includeCoverPage = false;
    QString reportTitle;
    QString domain;
};

// The default file name the site report's link mapping cuts off the root page ("index.html").
inline constexpr char kRootPageName[] = "index.html";

// The Reports window's page: the cover, the most and least prominent pages by incoming links (page path to
// link count; the tables order them by that number, most linked first, equal counts in the mapping's order) and
// one table per section that has findings. Every text that comes from the site or the user is escaped; the
// pictures are "reportimages/..." paths relative to the resource folder. The root page's empty path shows as
// kRootPageName.
QString BuildSiteReportPage(const cSuggestionCollection &suggestions, const platform::Dictionary &pageLinks,
                            const SiteReportOptions &options);
