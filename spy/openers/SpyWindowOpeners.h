#pragma once

#include <db/records/URLListItem.h>

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class DBAnalyze;
class QWidget;
class messenger;

// The windows around the competitor spy window that live in other parts of the application: the backlink
// gathering sheet, the spy report window and the spy window itself (which the project chooser opens). The
// application fills the entries it has when it starts; an empty entry does nothing. Tests fill them with
// fakes. The spy window shares its project with the chooser's row, hence the shared pointer.
struct SpyWindowOpeners
{
    // WNDGatherLinks.ShowMe: gathers the backlinks of a URL (no list), or the link details of the listed
    // URLs at once. The messenger hears "check-done" when the run ends; the caller guards it so that a
    // message after its window closed reaches nothing.
    std::function<void(std::shared_ptr<DBAnalyze> db, QWidget *parent, std::optional<QList<URLListItem>> urls,
                       messenger &window)>
        gatherLinks;
    // WNDSpyReports.ShowMe over the spy window's project.
    std::function<void(std::shared_ptr<DBAnalyze> db, QWidget *parent)> reports;
    // Opens the spy window of a project, or brings it to the front when it is open already.
    std::function<void(std::shared_ptr<DBAnalyze> db)> spyWindow;

    // The application's one registry.
    static SpyWindowOpeners &instance();
};
