#pragma once

#include <platform/FolderItem.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The detail panes' rules that need no widget: counters, the anchor rule, the go-to arrow's hit test,
// image sources, the meta-tag options, keywords and the report filter.
namespace PaneRules {

// "Characters: 11    Word Count: 2" with the localised words.
QString CounterText(int characters, int words);

// The title as one line: CR LF, then any LF left, each become one blank.
QString TitleWithoutLineBreaks(const QString &title);

// A link list's row tag once column 0 was edited to `edited`: the edited text, unless it holds the
// exact "<img >" (then the tag keeps `current`).
QVariant AnchorRowTag(const QVariant &current, const QString &edited);

// Whether a press at (x, y), list coordinates, lies on the incoming-link go-to arrow: below the top
// 22 points, over column 1 of an existing row, strictly inside the 22-point strip at the right end of
// column 1 (shifted by the horizontal scroll).
bool OnGoToArrow(int x, int y, int row, int column, int column1Left, int column1Width, int scrollX);
inline constexpr int kGoToStrip = 22;

// The file an image source names: a relative source resolves from the page's own folder, a "/"-leading
// one from the site folder; with no page, from the site folder. Nil when the path climbs out.
platform::FolderItem ImageFile(const platform::FolderItem &siteFolder, const platform::FolderItem &page,
                               const QString &source);

// The Meta Tags page's options as the page's stored values give them.
struct MetaOptions
{
    bool index = true;
    bool follow = true;
    bool revisit = false;
    QString revisitDays;
    bool language = false;
    QString languageTag; // the popup row to select ("en" when the page has none)
};
MetaOptions ReadMetaOptions(const QString &robots, const QString &revisitAfter, const QString &contentLanguage);

// The page's keyword text ("a, b,c") as list rows, each trimmed; none for an empty text.
QStringList SplitKeywords(const QString &keywords);

// The report view's scripts for the suggestion strip's selected caption, in order.
QStringList ReportFilterScripts(const QString &caption);

// Runs a step whose failure must not stop its caller: an exception it raises is caught and written to
// the debug log under `context`. False when it caught one.
bool RunLogged(const QString &context, const std::function<void()> &step);

} // namespace PaneRules
