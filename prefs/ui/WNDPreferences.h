#pragma once

#include "WNDFilterRules.h"

#include <prefs/FileFilter.h>

#include <foundation/TransportableItem.h>
#include <platform/FolderItem.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <platform/ui/Toolbar.h>
#include <ui/AddRemoveButtons.h>
#include <ui/Labels.h>
#include <ui/MegaListbox.h>
#include <ui/WindowMenuWindow.h>

#include <QPointer>

class QPushButton;
class QStackedWidget;

// The preferences window's toolbar: three toggle items, General pressed at first.
class TBPreferences : public platform::Toolbar
{
    Q_OBJECT

public:
    explicit TBPreferences(QWidget *parent = nullptr);

    platform::ToolButton *TBGeneral = nullptr;
    platform::ToolButton *TBDownloading = nullptr;
    platform::ToolButton *TBFTP = nullptr;

    // A resource picture by file name, read once and kept.
    static QImage picture(const QString &fileName);
    // The double-size pictures on a window whose scaling factor is above 1.
    void useScaledIcons(float scalingFactor);
};

// The one preferences window: General (competitor page size, the update check), Downloading Websites (the
// HTTP download folder and the site profiles editor) and FTP Downloads (the FTP download folder, web-page
// files only). No OK or Cancel: a chosen folder is stored at once, everything else when the window closes.
// The toolbar sits above the design's content, whose height is fitted to the page shown.
class WNDPreferences : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The open window, or a new one, shown at the General pane.
    static WNDPreferences *Instance();
    static bool hasInstance();

    using platform::Window::Show;
    // Selects the pane (0 General, 1 Downloading Websites, 2 FTP Downloads) as its toolbar item does.
    void Show(int pane);
    int currentPane() const;
    // The height of the content under the toolbar (179, 528 or 226 with the design's controls).
    int contentHeight() const;

    // Shows a rule in LSTFileFilters: a new last row for -1, else that row.
    void AddFileFilter(const FileFilterPtr &filter, int row);
    // The rule dialog while it is open (tests answer it as a user would).
    WNDFilterRules *filterDialog() const { return m_filterDialog.data(); }

    TBPreferences *TBPreferences1 = nullptr;
    QStackedWidget *PagePanel1 = nullptr;
    // General.
    platform::Label *Label7 = nullptr;
    platform::CheckBox *chkGetFullPageSize = nullptr;
    platform::Label *Label4 = nullptr;
    platform::CheckBox *chkCheckforUpdateOnOpen = nullptr;
    // Downloading Websites.
    platform::Label *Label1 = nullptr;
    cCondensesLabel *lblWebsiteDirLocation = nullptr;
    QPushButton *PushButton1 = nullptr;
    MegaListbox *LSTProfiles = nullptr;
    AddRemoveButtons *AddRemoveButtons1 = nullptr;
    MegaListbox *LSTFileFilters = nullptr;
    AddRemoveButtons *AddRemoveButtons2 = nullptr;
    MegaListbox *LSTVariables = nullptr;
    AddRemoveButtons *AddRemoveButtons3 = nullptr;
    platform::Label *Label2 = nullptr;
    platform::TextField *txtSiteDefaultFileName = nullptr;
    platform::CheckBox *chkRelinkFiles = nullptr;
    platform::Label *Label3 = nullptr;
    // FTP Downloads.
    platform::Label *Label6 = nullptr;
    cCondensesLabel *lblFTPDirLocation = nullptr;
    QPushButton *PushButton2 = nullptr;
    platform::CheckBox *chkFTPWebpageFilesOnly = nullptr;
    platform::Label *Label5 = nullptr;

    // The handlers, as the controls raise them.
    void TBPreferences1_Action(platform::ToolButton &item);
    void PushButton1_Action();
    void PushButton2_Action();
    bool LSTProfiles_LastSelectedRow(int row);
    void LSTProfiles_Change();
    void LSTProfiles_CellAction(int row, int column);
    void LSTFileFilters_Change();
    void LSTFileFilters_DoubleClick();
    void LSTVariables_Change();
    void AddRemoveButtons1_Add();
    void AddRemoveButtons1_Remove();
    void AddRemoveButtons2_Add();
    void AddRemoveButtons2_Remove();
    void AddRemoveButtons3_Add();
    void AddRemoveButtons3_Remove();

protected:
    explicit WNDPreferences(QWidget *parent = nullptr);
    ~WNDPreferences() override;

    void ResizeWindow();
    void OpenEvent() override;
    void closeEvent(QCloseEvent *event) override;
    // The rule sheet is answered first: a quit while it is up is refused before any window closes.
    bool CancelQuit() override;

private:
    void buildControls();
    // The chooser starts at the folder the label shows (shown), which it then shows and stores.
    void chooseFolder(const char *key, cCondensesLabel *label, platform::FolderItem &shown);
    void loadProfiles();
    void storeProfiles();
    void openFilterDialog(int editedRow);
    void defaultFileNameEdited(const QString &text);

    QWidget *m_content = nullptr;
    QWidget *m_pages[3] = {};
    QPointer<WNDFilterRules> m_filterDialog;
    // The folders lblWebsiteDirLocation and lblFTPDirLocation show.
    platform::FolderItem m_websiteFolder;
    platform::FolderItem m_ftpFolder;
    QString m_lastDefaultFileName = QStringLiteral("index.html");
    bool m_closing = false;
    static QPointer<WNDPreferences> s_instance;
};
