#pragma once

#include <platform/FolderItem.h>

#include <QString>

#include <functional>

class QWidget;

// What the new-project wizard needs of a pane that downloads a site into a local folder (the HTTP crawl
// and the FTP mirror): its widget, placed on the wizard's page, a hook run when the user is brought to
// it, and the one completion event carrying the site's domain and the local site folder. The wizard
// creates and opens the project within that event; by the time it returns, a successful project has
// closed the window, which deletes itself and the pane once control is back in the event loop.
class SiteDownloadPane
{
public:
    virtual ~SiteDownloadPane() = default;

    virtual QWidget *widget() = 0;
    // The wizard's tile brought the user here.
    virtual void prepare() {}
    // The name the project's file is given (before ".orvp") when not the domain's: the folder's own name when
    // the download took a numbered one ("127.0.0.1;8080 2"), so the file reads as its folder and window do.
    // Empty: after the domain. Asked within onDone.
    virtual QString projectFileName() const { return {}; }
    // A run that the pane's Stop would end is under way.
    virtual bool isDownloading() const { return false; }
    // Ends the run as the pane's Stop does (the folder and the project as Stop leaves them).
    virtual void stop() {}

    std::function<void(const QString &domain, const platform::FolderItem &folder)> onDone;
    // The user started a run (the crawl's Get, the mirror's Download): until onDone the host's Next has nothing
    // to make.
    std::function<void()> onStarted;
};
