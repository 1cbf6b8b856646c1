#pragma once

#include <platform/FolderItem.h>

#include <QString>

// What a site crawl tells the pane that shows it. Rows only grow; a row's state and texts change in
// place. crawlFinished comes once per crawl, after the last row settled or on Stop, and the view may
// destroy the crawl from inside it.
class CrawlView
{
public:
    virtual ~CrawlView() = default;

    virtual void rowAdded(int row) = 0;
    virtual void rowChanged(int row) = 0;
    // Files read after their download, and addresses known (listed, or left out by a profile filter).
    virtual void countersChanged(int done, int known) = 0;
    virtual void crawlFinished(const QString &domain, const platform::FolderItem &siteFolder) = 0;
};
