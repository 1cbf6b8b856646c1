/*
 * Holds small decisions of the detail panes as free functions that take plain values and keep no
 * state between calls, so they can be called in any order. They turn stored page values into
 * texts, rows and options, test a click position, and name the report scripts to run. RunLogged
 * stands apart: it wraps a caller's step and turns an exception into a log line and false.
 */
#include "PaneRules.h"

#include <foundation/RelativePath.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mLocalization.h>
#include <platform/RuntimeException.h>

#include <exception>

namespace PaneRules {

QString CounterText(int characters, int words)
{
    return mLocalization::kCharacters() + QStringLiteral(": ") + QString::number(characters) + QStringLiteral("    ")
        + mLocalization::kWordCount() + QStringLiteral(": ") + QString::number(words);
}

QString TitleWithoutLineBreaks(const QString &title)
{
    QString text = title;
    // CR LF goes first: replacing LF alone would leave the CR of each pair in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    return text;
}

QVariant AnchorRowTag(const QVariant &current, const QString &edited)
{
    return edited.contains(QLatin1String("<img >")) ? current : QVariant(edited);
}

bool OnGoToArrow(int x, int y, int row, int column, int column1Left, int column1Width, int scrollX)
{
    if (y <= kGoToStrip || row < 0 || column != 1)
        return false;
    // Column left 200, width 150 and no scroll give right = 350, so x from 329 to 349 hits.
    const int right = column1Left + column1Width - scrollX;
    return x > right - kGoToStrip && x < right;
}

platform::FolderItem ImageFile(const platform::FolderItem &siteFolder, const platform::FolderItem &page,
                               const QString &source)
{
    const platform::FolderItem &from = page.isNull() ? siteFolder : page;
    return RelativePath::ResolveRelativePath(from, source, siteFolder, false);
}

MetaOptions ReadMetaOptions(const QString &robots, const QString &revisitAfter, const QString &contentLanguage)
{
    MetaOptions options;
    const QString robotsValue = robots.isEmpty() ? QStringLiteral("index, follow") : robots;
    // The negative words are tested because "noindex" also contains "index"; "noindex, follow"
    // gives index false and follow true.
    options.index = !robotsValue.contains(QLatin1String("noindex"), Qt::CaseInsensitive);
    options.follow = !robotsValue.contains(QLatin1String("nofollow"), Qt::CaseInsensitive);
    options.revisit = !revisitAfter.isEmpty();
    // "7 days" gives "7".
    options.revisitDays = revisitAfter.section(u' ', 0, 0);
    options.language = !contentLanguage.isEmpty();
    options.languageTag = contentLanguage.isEmpty() ? QStringLiteral("en") : contentLanguage;
    return options;
}

QStringList SplitKeywords(const QString &keywords)
{
    QStringList rows;
    // Splitting an empty text would give one empty piece, hence one blank row.
    if (keywords.isEmpty())
        return rows;
    for (const QString &piece : keywords.split(u','))
        rows << piece.trimmed();
    return rows;
}

QStringList ReportFilterScripts(const QString &caption)
{
    QString name = caption.toLower();
    name.remove(u' ');
    if (name.isEmpty() || name == QLatin1String("results"))
        return {QStringLiteral("showAllMainTables()")};
    // "Title Stats" becomes "titlestats": all tables are hidden first, then
    // showTable('titlestats') brings one back.
    return {QStringLiteral("hideAllTables()"), QStringLiteral("showTable('") + name + QStringLiteral("')")};
}

bool RunLogged(const QString &context, const std::function<void()> &step)
{
    QString caught;
    try {
        step();
        return true;
    } catch (const platform::RuntimeException &e) {
        caught = e.className() + QStringLiteral(": ") + e.message();
    } catch (const std::exception &e) {
        caught = QString::fromUtf8(e.what());
    } catch (...) {
        caught = QStringLiteral("an unknown exception");
    }
    RuntimeExceptionPlus::DebugLog(context + QStringLiteral(": ") + caught);
    return false;
}

} // namespace PaneRules
