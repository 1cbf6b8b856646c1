#pragma once

#include "SiteDownloadPane.h"

#include <acquire/DownloadFolder.h>

#include <foundation/messenger.h>
#include <ftp/FTPResponse.h>
#include <ftp/publish/FTPAccounts.h>
#include <platform/FolderItem.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class AddRemoveButtons;
class DownloadQueue;
class FTPQueue;
class FTPSocket;
class MegaListbox;
class QProgressBar;
class QTabWidget;
class TigerButton;
namespace platform {
class CheckBox;
class Label;
class TextArea;
class TextField;
}

// The wizard's FTP page: a saved account (or a server, user name, password and remote folder typed in)
// and the site's domain; Download logs in over its own connection and mirrors the remote folder into
// <FTP download folder>/<account> with a DownloadQueue, showing a transcript and the current file's
// progress. A complete mirror raises onDone(domain, folder); a partial one asks first; one whose remote
// folder could not be listed gives the controls back; Stop raises it when files came (as a crawl's Stop does)
// and gives the folder back when none did. The queue's messages come through the window that
// holds the pane (its messenger), which hands them here (SendMessage). Controls are public, named as in
// the design; handlers are public so tests can raise them as the controls do.
class ccFTPDownload final : public QWidget, public SiteDownloadPane, public messenger
{
    Q_OBJECT

public:
    explicit ccFTPDownload(QWidget *parent = nullptr);
    ~ccFTPDownload() override;

    QWidget *widget() override { return this; }
    void prepare() override;
    QString projectFileName() const override;
    bool isDownloading() const override;
    void stop() override { btnstop_Action(); }
    // "Update_FTP", "reset_progress" and "Protocol_Error" from the queue, relayed by the window.
    bool SendMessage(const QString &name, const QVariant &value) override;

    void ShowStatus(const QString &text);
    // True: the idle state (fields enabled, "FTP Details"); false: the busy state (Stop, "Transcript").
    void EnableControls(bool enabled);
    void UpdateFTPItem();

    // The folder of the current run; null before a login succeeded.
    platform::FolderItem siteFolder() const { return mySiteFolder; }
    FTPSocket &connection() { return *ftpdownload; }
    const DownloadQueue *queue() const { return m_queue.get(); }

    // The site folder's name for an account row's text or "<server>-<user>": a leading "ftp://" (or
    // "http://", "https://") dropped, "/", "\" and control characters made "-", no leading dots, at most
    // 255 bytes: one file name, never a path.
    static QString SiteFolderName(const QString &text);

    // ----- controls -----
    platform::Label *Label1 = nullptr;
    platform::TextField *txtDomain = nullptr;
    MegaListbox *LSTAccounts = nullptr;
    AddRemoveButtons *AddRemoveButtons1 = nullptr;
    QTabWidget *TabPanel1 = nullptr;
    platform::Label *StaticText2 = nullptr;
    platform::Label *StaticText9 = nullptr;
    platform::TextField *TXTServer = nullptr;
    platform::Label *StaticText3 = nullptr;
    platform::TextField *TXTName = nullptr;
    platform::Label *StaticText4 = nullptr;
    platform::TextField *TXTPass = nullptr;
    platform::Label *StaticText5 = nullptr;
    platform::TextField *TXTDir = nullptr;
    platform::Label *StaticText6 = nullptr;
    platform::CheckBox *chkSecure = nullptr;
    TigerButton *BTNDownload1 = nullptr;
    TigerButton *BTNDownload = nullptr;
    platform::TextArea *txtTranscript = nullptr;
    QProgressBar *PBTransfer = nullptr;
    platform::Label *txtProgress = nullptr;
    TigerButton *btnstop = nullptr;

    // ----- handlers -----
    void BTNDownload_Action();
    void btnstop_Action();
    void BTNDownload1_Action();
    void DownloadButtonRule();
    void LSTAccounts_FTPItemSelected(const FTPAccountItemPtr &account);
    void AddRemoveButtons1_Add();
    void AddRemoveButtons1_Remove();
    void ftpdownload_LoggedIn();
    void ftpdownload_LoginFailed(const FTPResponse &reply);
    void ftpdownload_TCPError(int code);
    void ftpdownload_TimedOut(const QString &command, const FTPResponse &reply);
    void ftpdownload_ProtocolError(const FTPResponse &reply);
    void ftpdownload_ProgressChange(const QString &task, const QString &text);
    void ftpdownload_TransferProgress(qint64 done, qint64 total);
    void ftpdownload_QueueCompleted(FTPQueue *queue);

    // The account of the one selected row; null with none or several selected.
    FTPAccountItemPtr selectedAccount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void LoadAccounts();
    // A change is saved by a queued call, never inside the event that made it: the credential store's wait
    // serves timers and sockets, and no press waits on it. The wait delivers no input, so a click made
    // meanwhile (Download) acts after the save, its refusal known.
    void SaveAccountsLater();
    // The fields into the selected account and any change still queued saved now (Download, closing).
    void SaveAccountsNow();
    void SaveAccounts();
    void saveOnce();
    void DownloadingComplete();
    void showProgress(qint64 done, qint64 total);

    std::unique_ptr<FTPSocket> ftpdownload;
    std::shared_ptr<DownloadQueue> m_queue;
    platform::FolderItem mySiteFolder;
    DownloadFolder::Claim m_siteClaim; // mySiteFolder, held from other downloads for the run
    QList<FTPAccountItemPtr> m_loaded; // the accounts as last loaded or saved
    bool m_savePending = false;        // a change not yet saved
    bool m_saving = false;             // inside SaveAccounts (the store's wait may deliver another change)
    QPointer<QWidget> m_closeWatched;  // the window whose closing saves what was typed
    bool m_errorShown = false;         // one "Protocol_Error" box per run; the rest go to the transcript
};
