#pragma once

#include "popWebsiteFiles.h"

#include <local/sitesettings/SiteCodeApplier.h>
#include <local/sitesettings/SiteSettingsStore.h>
#include <local/tabs/Tabs.h>
#include <platform/FolderItem.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextArea.h>
#include <platform/ui/TextField.h>
#include <ui/AddRemoveButtons.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>
#include <ui/WindowMenuWindow.h>

#include <QPointer>

#include <memory>

class DBAnalyze;
class QProgressBar;
class QRadioButton;
class QStackedWidget;

// A settings list that remembers where it was last pressed, so a double-click edits only the cell it hit.
class SiteSettingsList : public MegaListbox
{
    Q_OBJECT

public:
    explicit SiteSettingsList(QWidget *parent = nullptr) : MegaListbox(parent) {}
    int pressedColumn() const { return m_pressedColumn; }

protected:
    bool MouseDown(int x, int y) override;

private:
    int m_pressedColumn = -1;
};

// The floating site settings window of one local-site project: four icon tabs (domain and 404 page with
// the favicon, blocked pages, sitemaps, head and footer code) and "Update", which writes the project's
// options, .htaccess, robots.txt and favicon.ico. One shared instance, deleted when it closes.
class WNDSiteSettings : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The open window, or a new one (built with its controls and tabs, not yet shown).
    static WNDSiteSettings *Instance();
    static bool hasInstance();

    // Fills every control for the project and shows the window. Refused, with a message, while head and
    // footer code is being applied to another project's pages. False when refused.
    virtual bool ShowMe(std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder);
    // Writes the settings back (the "Update" button).
    virtual void UpdateOwner();

    std::shared_ptr<DBAnalyze> cDB;
    platform::FolderItem SiteFolder;

    // What the controls hold, as the engines take it.
    SiteSettingsStore::Values CurrentValues() const;
    const platform::Picture *favicon() const { return Favicon.get(); }
    SiteCodeApplier &applier() { return m_applier; }

    Tabs *Tabs1 = nullptr;
    QStackedWidget *PagePanel1 = nullptr;
    TigerButton *PBUpdate = nullptr;
    platform::TextField *txtDomain = nullptr;
    QRadioButton *rdoDomainNone = nullptr;
    QRadioButton *rdoDomainWWW = nullptr;
    QRadioButton *rdoDomainNonWWW = nullptr;
    platform::CheckBox *chkUseNotFoundURL = nullptr;
    platform::Label *Label3 = nullptr;
    popWebsiteFiles *popWebpages = nullptr;
    platform::Canvas *CVFavIcon = nullptr;
    TigerButton *PBSelectFavicon = nullptr;
    platform::CheckBox *chkHideDirectoryListings = nullptr;
    SiteSettingsList *LSTBlockedPages = nullptr;
    AddRemoveButtons *AddRemoveButtons1 = nullptr;
    SiteSettingsList *LSTSitemaps = nullptr;
    AddRemoveButtons *AddRemoveButtons2 = nullptr;
    platform::TextArea *txtHeaderCode = nullptr;
    platform::TextArea *txtFooterCode = nullptr;
    QProgressBar *PBApplyProg = nullptr;
    TigerButton *PBApplytoSite = nullptr;
    platform::Label *lblAppleStatus = nullptr;

    // The handlers, as the controls raise them (tests call them too).
    void PBSelectFavicon_Action();
    void PBApplytoSite_Action();
    void AddRemoveButtons1_Add();
    void AddRemoveButtons1_Remove();
    void AddRemoveButtons2_Add();
    void AddRemoveButtons2_Remove();

protected:
    explicit WNDSiteSettings(QWidget *parent = nullptr);
    ~WNDSiteSettings() override;

    void OpenEvent() override;
    void closeEvent(QCloseEvent *event) override;
    bool CancelQuit() override;

private:
    // While the header and footer code is being written into the pages: says so, and true.
    bool refusesToClose();
    void buildControls();
    void Tabs1_Open();
    void Tabs1_TabAction(TabData &tab);
    void resetControls();
    void CVFavIcon_Paint(platform::Graphics &g);
    // Empty when the page was recorded, else why not.
    QString recordPage(const platform::FolderItem &page, const QByteArray &content, const mAnalyze::PageRewrite &rewrite);

    std::shared_ptr<platform::Picture> Favicon;
    // robots.txt's rows and sitemaps as last loaded or written: Update writes only the rows' changes since.
    std::optional<SiteSettingsStore::RobotsAsLoaded> m_robotsAsLoaded;
    // .htaccess's settings as last loaded or written, and whether a favicon was picked since: Update writes
    // only the files whose settings changed.
    std::optional<SiteSettingsStore::HtaccessSettings> m_htaccessAsLoaded;
    bool m_faviconPicked = false;
    SiteCodeApplier m_applier;
    std::shared_ptr<DBAnalyze> m_applyingFor;  // the project whose pages the running apply writes
    static QPointer<WNDSiteSettings> s_instance;
};
