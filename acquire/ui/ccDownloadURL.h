#pragma once

#include "SiteDownloadPane.h"

#include <acquire/CrawlView.h>
#include <acquire/SiteCrawl.h>
#include <prefs/SiteProfile.h>

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class LBLTimer;
class QProgressBar;
class QPushButton;
class TigerButton;
class cCheckURLSocket;
class cLSTWebsiteList;
class cLabelCounter;
namespace platform {
class Label;
class TextField;
}

// The website download pane: the start address, its check, the crawl's status, clock, counters and page
// list, Pause/Resume and Stop, and the site profile popup. The crawl itself is a SiteCrawl that this pane
// shows (CrawlView). Ends with onDone(domain, site folder), once, at the crawl's end or on Stop; closing
// the pane ends the crawl without it. Hosts: the new-project wizard (Get), the page re-download window
// (listed pages, started directly).
class ccDownloadURL final : public QWidget, public SiteDownloadPane, public CrawlView
{
    Q_OBJECT

public:
    explicit ccDownloadURL(QWidget *parent = nullptr);
    ~ccDownloadURL() override;

    QWidget *widget() override { return this; }
    void prepare() override;
    QString projectFileName() const override;
    bool isDownloading() const override;
    void stop() override { PBStop_Action(); }

    SiteCrawl &crawl() { return *m_crawl; }
    const SiteCrawl &crawl() const { return *m_crawl; }
    // Lists a page with its local file, as a host that fills the list itself does.
    void addListedPage(const QString &url, const platform::FolderItem &file);
    void StartDownloadingListedWebsites();
    void LoadProfiles();

    // ----- controls -----
    platform::Label *Label4 = nullptr;
    platform::TextField *txtURL = nullptr;
    QPushButton *PBGetWebsite = nullptr;
    platform::Label *txtStatus = nullptr;
    TigerButton *PopProfiles = nullptr;
    TigerButton *PBPause = nullptr;
    TigerButton *PBStop = nullptr;
    platform::Label *Label3 = nullptr;
    LBLTimer *lblElapsedTime = nullptr;
    QProgressBar *PBProgress = nullptr;
    cLabelCounter *lblFIles = nullptr;
    cLSTWebsiteList *LSTExternalFiles = nullptr;
    QTimer TBElapsedTime;
    cCheckURLSocket *cCheckURLSocket1 = nullptr;

    // ----- handlers, public so that tests may raise them as the controls do -----
    void txtURL_TextChange();
    void PBGetWebsite_Action();
    void cCheckURLSocket1_UpdateStatus(const QString &text);
    void cCheckURLSocket1_Finished();
    void PBPause_Action();
    void PBStop_Action();
    void PopProfiles_Change();
    void Event_Activate();

    // Localised texts of the pane.
    static QString kDownloadingWebsite();
    static QString kErrorDownloading();

protected:
    // CrawlView
    void rowAdded(int row) override;
    void rowChanged(int row) override;
    void countersChanged(int done, int known) override;
    void crawlFinished(const QString &domain, const platform::FolderItem &siteFolder) override;

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    void layoutControls();
    void GetProfileDetails();
    void shutdown();

    std::unique_ptr<SiteCrawl> m_crawl;
    QList<SiteProfileSettings> m_profiles; // the popup's profile rows, by their tag
    QObject *m_watchedWindow = nullptr;
    bool m_closed = false;
    bool m_finished = false;
};
