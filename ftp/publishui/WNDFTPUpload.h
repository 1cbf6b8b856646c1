#pragma once

// The publishing window "FTP Details": the saved FTP accounts (or one typed in), Upload of the open
// project's site folder with its status texts and byte bar, and Stop. One shared window: asking for it
// gives the open one; a closed window is gone, and the next one loads the account list again.
//
// The account rows hold working copies of the saved accounts (FTPAccounts::LoadCopy). The fields write
// into the selected account when one of them loses the focus, the secure box is clicked or Upload is
// pressed; the list reaches the settings (and the passwords the credential store) only when the window
// closes, and then only its own changes (FTPAccounts::SaveEdits).

#include <ftp/publish/FTPAccounts.h>
#include <ftp/publish/PublishRecord.h>

#include <foundation/MessageReceiver.h>
#include <platform/FolderItem.h>
#include <ui/BorderWindow.h>

#include <QPointer>

#include <functional>
#include <memory>

class AddRemoveButtons;
class FTPSync;
class MegaListbox;
class QProgressBar;
class QPushButton;
namespace platform {
class CheckBox;
class Label;
class TextField;
} // namespace platform

class WNDFTPUpload : public SmoothWindow, public MessageReceiver
{
    Q_OBJECT

public:
    // The open window, or a new one (not yet shown).
    static WNDFTPUpload *Instance();
    static bool hasInstance();

    // Keeps the site folder and shows the window, modeless; a further call only replaces the folder and
    // brings the window forward. siteCodeUnfinished, when given, says whether the project's last "Apply to
    // Entire Site" has not run to its end: Upload then asks before it sends pages that may lack the code.
    void ShowMe(const platform::FolderItem &siteFolder, QWidget *caller = nullptr, std::function<bool()> siteCodeUnfinished = {});
    void ShowStatus(const QString &text);
    // Writes the fields into the selected account (exactly one row selected), else nothing.
    void UpdateFTPItem();
    // "Directory_Path" (any letter case) shows the value in the directory field; other names are ignored.
    QVariant ReceiveMessage(const QString &name, const QVariant &value) override;

    platform::FolderItem SiteFolder;

    // The run's byte count and the bar's maximum, in logical bytes (the bar shows them scaled to fit).
    qint64 BytesSent() const { return m_bytesSent; }
    qint64 BytesMaximum() const { return m_bytesMaximum; }
    // Upload sets the maximum from the site folder's count; the bar keeps it from one run to the next.
    void SetBytesMaximum(qint64 bytes);
    // The account of a row (null for none).
    FTPAccountItemPtr AccountOfRow(int row) const;

    MegaListbox *LSTAccounts = nullptr;
    AddRemoveButtons *AddRemoveButtons1 = nullptr;
    platform::Label *StaticText2 = nullptr;
    platform::Label *StaticText9 = nullptr;
    platform::TextField *TXTServer = nullptr;
    platform::Label *StaticText3 = nullptr;
    platform::TextField *TXTName = nullptr;
    platform::Label *StaticText4 = nullptr;
    platform::TextField *TXTPass = nullptr;
    platform::Label *StaticText5 = nullptr;
    platform::TextField *TXTDir = nullptr;
    QPushButton *BevelButton1 = nullptr;
    platform::Label *StaticText6 = nullptr;
    platform::CheckBox *chkSecure = nullptr;
    platform::CheckBox *chkUploadAllFiles = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *BTNUpload = nullptr;
    platform::Label *StaticText8 = nullptr;
    QPushButton *BTNStop = nullptr;
    QProgressBar *PBBytesSent = nullptr;
    QProgressBar *PBCurrentFile = nullptr;
    platform::Label *TXTResponse = nullptr;
    FTPSync *mySocket = nullptr;

    // The handlers, as the controls raise them.
    void LSTAccounts_Change();
    void LSTAccounts_CellAction(int row, int column);
    void AddRemoveButtons1_Add();
    void AddRemoveButtons1_Remove();
    void BevelButton1_Action();
    void BTNUpload_Action();
    void BTNStop_Action();

protected:
    explicit WNDFTPUpload(QWidget *parent = nullptr);
    ~WNDFTPUpload() override;

    void OpenEvent() override;
    // A quit while a run is under way asks first ("Your website is still being published."); the close that
    // follows ends the run as Stop does.
    bool CancelQuit() override;
    // Every close during a run asks too: a close that is no quit stops the run and closes at its end.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectSocket();
    void EnableControls(bool enabled);
    // "Your website is still being published.": true when the user agrees to stop it by quitting or closing.
    bool agreesToStop(bool quitting);
    void runDone(bool finished);
    // When a close stopped the run: a box tells how it ended, then the window closes.
    void closeAfterStop(const QString &told);
    void setBytesSent(qint64 bytes);
    void showBytes();
    void saveAccounts();
    // Applies the list's edits now (the store told of each password), so a password the store refuses is
    // told at Upload, before any other question; the close applies what changes after.
    void saveAccountsForUpload();
    // What the run sent, for the next run's comparison.
    void saveRecord();
    // A site whose "Apply to Entire Site" did not finish: asks before anything is sent; false for Cancel.
    bool agreesToSendWithoutAllTheCode();

    qint64 m_bytesSent = 0;
    qint64 m_bytesMaximum = 100;
    qint64 m_filesTotal = 0; // the files the last Upload may send, for "N of M files were sent"
    bool m_closing = false;  // the window is closing: a run's end shows nothing more
    bool m_closeWhenStopped = false; // a close stopped the run: its end tells how far it got, then closes
    std::shared_ptr<FTPAccounts> m_loaded;
    std::shared_ptr<MessageReceiver> m_browseReceiver;
    bool m_saved = false;
    PublishRecord m_record; // of the site folder and account of the last Upload
    std::function<bool()> m_siteCodeUnfinished; // of the project whose site folder is kept; may be empty
    static QPointer<WNDFTPUpload> s_instance;
};
