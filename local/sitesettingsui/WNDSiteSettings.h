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

// The floating site settings window of one local-site project, named in its title: four icon tabs (domain
// and 404 page with the favicon, blocked pages, sitemaps, head and footer code) and "Update", which writes the
// project's options, .htaccess, robots.txt and favicon.ico. One shared instance, deleted when it closes; it
// follows the project whose window comes to the front, and asks before it drops values not yet Updated.
class WNDSiteSettings : public WindowMenuWindow
{
    Q_OBJECT

public:
    // What a title bar keeps free of text for its buttons, both sides together.
    static constexpr int kTitleButtonsRoom = 100;
    // The width the title may take in the title bar's bold system font.
    int titleRoom() const;

    // The open window, or a new one (built with its controls and tabs, not yet shown).
    static WNDSiteSettings *Instance();
    static bool hasInstance();

    // Fills every control for the project and shows the window. Refused, with a message, while head and
    // footer code is being applied to another project's pages; asks first when values not yet Updated
    // would be dropped (Cancel keeps the project shown). The project shown already keeps what was typed.
    // False when refused.
    virtual bool ShowMe(std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder);
    // Writes the settings back (the "Update" button).
    virtual void UpdateOwner();
    // The project's window came to the front: shows that project's settings, as a palette follows the
    // front document, without taking the front itself. Asks first when values not yet Updated would be
    // dropped (Cancel stays on the project shown, and the same project is not asked about again until
    // another comes to the front). Stays while head and footer code is being applied, and while hidden.
    // The project's database lives as long as projectWindow: nothing is shown of it once that is gone.
    void Follow(QObject *projectWindow, std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder);
    // Values typed or picked since the last load, Update or apply that Update would write.
    bool hasUnUpdatedValues() const;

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
    // While the header and footer code is being written into the pages: says so (naming the quit when
    // quitting), and true.
    bool refusesToClose(bool quitting = false);
    // The question before values not yet Updated are dropped: Update writes them (true when it refused,
    // as without a 404 page), "Don't Update" keeps them in the project (KeepInProject); true for Cancel.
    // The palette is made the active window again after Cancel, unless the question came while another
    // window came to the front (reactivate false).
    bool askToUpdate(bool reactivate = true);
    // Update; false when it was refused and wrote nothing.
    bool update();
    // Keeps the values not yet Updated in the project, writing no file; false (and said so, unless nobody
    // can be asked) when the project could not record them.
    bool keepInProject();
    // A quit that asks nobody: the walk ends between two pages, as the destructor's stop ends it, and its
    // pages are recorded, with no box.
    void endApplyForQuit();
    // Fills the controls for the project and names it in the title; answers the files not read.
    QStringList load(std::shared_ptr<DBAnalyze> db, const platform::FolderItem &folder);
    // The files not read, told in a box once the click that showed the window is done.
    void tellNotRead(const QStringList &notRead);
    // A run of "Apply to Entire Site" that a quit, a logout or a crash ended: said in the status and, once
    // the click that showed the project is done, in a box that offers to finish it.
    void tellUnfinishedRun();
    void showTitle();
    // The project's name, as its window carries it (the site folder's name).
    QString projectName() const;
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
    // The values as last loaded, Updated, applied or kept: what the controls hold beyond them is un-Updated.
    std::optional<SiteSettingsStore::Values> m_shown;
    // The project the user chose to stay away from (Cancel when it came to the front); never dereferenced.
    const DBAnalyze *m_followDeclined = nullptr;
    QString m_tabLabel = QStringLiteral("Site Settings"); // the selected tab's label, the title's first part
    SiteCodeApplier m_applier;
    std::shared_ptr<DBAnalyze> m_applyingFor;  // the project whose pages the running apply writes
    static QPointer<WNDSiteSettings> s_instance;
};
