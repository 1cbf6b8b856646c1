#pragma once

#include <ui/MegaListbox.h>

#include <memory>

class HTMLPageParser;
class cMultiPageAnalysis;

// The statistics list (hidden "Title Stats" on the local analysis window): one folder row per page of
// a keyword comparison, labelled with the page's title (its URL without one); opening a row shows how
// the keyword is used in that title. Each row's column-0 tag keeps its analysed page alive.
class listStats : public MegaListbox
{
    Q_OBJECT

public:
    explicit listStats(QWidget *parent = nullptr);

    // Replaces every row with the comparison's pages, in its order.
    void ShowStatsFor(const cMultiPageAnalysis &analysis);
    // The analysed page of a row, null for a figure row.
    std::shared_ptr<HTMLPageParser> PageOf(int row) const;

protected:
    // "Count: ", "Density " and "Prominence: " of the page's title; nothing for a page without one.
    void ExpandRow(int row) override;
};
