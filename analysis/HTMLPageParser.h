#pragma once

#include <platform/TextEncoding.h>

#include <QString>

#include <optional>
#include <vector>

// The keyword statistics of one element text of a page (SEOString::GetKeywordDensity); 0 until set.
struct htmlItem
{
    int Count = 0;
    double Density = 0;    // a fraction, not a percentage
    double Prominence = 0; // 0 to 100
};

struct htmlTitle : htmlItem
{
    QString title;
};

struct htmlMetaTag : htmlItem
{
    QString name;      // "name", else "http-equiv"; may be empty
    QString content;
};

struct htmlImage : htmlItem
{
    QString src;
    QString alt;
};

struct htmlLink : htmlItem
{
    QString href;       // as written
    QString anchorText; // inner markup included, at most 1000 characters
    bool noFollow = false;
    QString title;
};

struct htmlTag : htmlItem
{
    QString tagName;
    QString content;    // inner markup included
};

struct htmlHeaderTag : htmlItem
{
    QString level;      // "h1" to "h6" as written in the page
    QString Text;       // inner markup included
};

// The elements of one page that carry a keyword for a search engine (title, meta tags, links,
// headings, images, bold texts, body text), each measured for KeywordPhrase. Set Content and
// KeywordPhrase, call AnalyzePage once, then read the results; used by one thread at a time. The
// scan loops yield to the other cooperative threads once per element found.
class HTMLPageParser final
{
public:
    // Rebuilds every result from Content. The two texts do not influence the analysis.
    void AnalyzePage(const QString &pageURL = {}, const QString &unused = {});
    // The Title's figures for keyword; all 0 without a Title.
    void GetKeywordDataForTitle(const QString &keyword, double &density, double &prominence, int &count) const;
    // The first meta tag whose name equals name (letter case ignored), else null.
    const htmlMetaTag *GetMetaTag(const QString &name) const;
    // The encoding that the page's first http-equiv Content-Type meta tag names (UTF-8 when that
    // name is unknown or empty); nullopt without such a tag. For callers that hold the page's bytes.
    std::optional<platform::TextEncoding> GetEncodingFromMetaTag() const;

    std::optional<htmlTitle> Title;   // the first title element; none when the page has none
    std::vector<htmlMetaTag> metaTags;
    std::vector<htmlImage> images;
    std::vector<htmlLink> links;      // in the page order of their opening tags
    std::vector<htmlTag> boldText;
    QString bodytext;                 // the body as plain text
    QString Content;                  // the page's HTML, already decoded
    QString KeywordPhrase;
    QString URL;                      // not read by the analysis
    std::vector<htmlHeaderTag> Headers;
};
