#pragma once

#include <ui/MegaListbox.h>

// The crawl list: one row per address with the page's address, its referrer (hidden) and the status
// column, which it draws itself as a progress bar (being fetched, done) or a failure text. The row's
// state is the tag of column 1 (0 waiting, 1 being fetched, 2 done, 3 failed), the failure code the
// tag of column 2 and its words the cell text; the crawl fills them (ccDownloadURL).
class cLSTWebsiteList final : public MegaListbox
{
    Q_OBJECT

public:
    explicit cLSTWebsiteList(QWidget *parent = nullptr);

    int GetRowStatus(int row) const;

protected:
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
};
