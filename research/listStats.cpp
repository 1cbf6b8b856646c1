#include "listStats.h"

#include <analysis/HTMLPageParser.h>
#include <analysis/cMultiPageAnalysis.h>
#include <platform/numbertext.h>

Q_DECLARE_METATYPE(std::shared_ptr<HTMLPageParser>)

listStats::listStats(QWidget *parent) : MegaListbox(parent)
{
    setHierarchical(true);
    setColumnCount(1);
    setHeading(0, QStringLiteral("Title Stats"));
}

void listStats::ShowStatsFor(const cMultiPageAnalysis &analysis)
{
    DeleteAllRows();
    for (const std::shared_ptr<HTMLPageParser> &page : analysis.urlInfo) {
        if (!page)
            continue;
        AddFolder({page->Title ? page->Title->title : page->URL});
        setCellTag(LastIndex(), 0, QVariant::fromValue(page));
    }
}

std::shared_ptr<HTMLPageParser> listStats::PageOf(int row) const
{
    if (row < 0 || row >= ListCount())
        return nullptr;
    return CellTag(row, 0).value<std::shared_ptr<HTMLPageParser>>();
}

void listStats::ExpandRow(int row)
{
    MegaListbox::ExpandRow(row);
    const std::shared_ptr<HTMLPageParser> page = PageOf(row);
    if (!page || !page->Title)
        return;
    const htmlTitle &title = *page->Title;
    AddRow(QStringLiteral("Count: ") + QString::number(title.Count));
    AddRow(QStringLiteral("Density ") + platform::Str(title.Density));
    AddRow(QStringLiteral("Prominence: ") + platform::Str(title.Prominence));
}
