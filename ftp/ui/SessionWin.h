#pragma once

#include "ProgressWin.h"

#include <ftp/FTPListItem.h>
#include <ftp/FTPResponse.h>
#include <ui/WindowMenuWindow.h>

#include <QPointer>

#include <memory>

class FTPListing;
class FTPSocket;
class MegaListbox;
class MessageReceiver;
class QPushButton;
namespace platform {
class Graphics;
class Label;
}

// The remote-folder picker: one window with its own FTP connection, logged in with the account it is
// given, listing the server's folders (hidden names left out) so the user can walk down (double click,
// Return), Up One Level and to the Root Directory, and send the chosen folder's absolute path to the
// receiver ("Directory_Path") with Select, which closes it. Files are shown but cannot be chosen. Progress
// and failures show as sheets over it (ProgressWin, ErrorWin). One instance (instance()); closing it
// deletes it and ends its connection.
class SessionWin final : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The open picker, or a new one.
    static SessionWin *instance();
    // The picker while it exists; null when none.
    static SessionWin *existing();
    ~SessionWin() override;

    // Shows the window and logs in; with secure, explicit TLS (a certificate that fails the checks is
    // shown to the user). The receiver, when it is a QObject too, is forgotten when it goes. The first
    // listing is of folder; empty, or refused: of the login's folder, with no error shown.
    void Start(const QString &host, int port, const QString &user, const QString &password, bool secure,
               MessageReceiver *receiver, const QString &folder = {});
    // Lists a folder or a link; a file is left alone.
    void TakeAction(const FTPListItem &entry);
    void ShowError(const QString &title, const QString &message);
    // The progress sheet's Abort.
    void AbortTransfer();

    QString SelectedPath;
    QString currentPath() const { return myPath; }
    FTPSocket &connection() { return *mySocket; }
    ProgressWin *progress() const { return myProgress.data(); }

    // ----- controls -----
    QPushButton *UpButton = nullptr;
    QPushButton *RootButton = nullptr;
    QPushButton *btnSelect = nullptr;
    platform::Label *StaticText1 = nullptr;
    MegaListbox *FileList = nullptr;

    // ----- handlers -----
    void UpButton_Action();
    void RootButton_Action();
    void btnSelect_Action();
    void FileList_Change();
    void FileList_DoubleClick();
    bool FileList_KeyDown(const QString &key);
    void mySocket_ListReceived(const std::shared_ptr<FTPListing> &listing);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SessionWin();
    void CreateControls();
    void ShowProgress();
    void CloseProgress();
    bool CellTextPaint(platform::Graphics &g, int row, int column);
    std::shared_ptr<FTPListItem> entryAt(int row) const;

    std::unique_ptr<FTPSocket> mySocket;
    QPointer<ProgressWin> myProgress;
    QString myPath;
    QString myHost;
    QString m_startFolder;
    bool m_opening = false; // the first listing, of m_startFolder, is under way
    MessageReceiver *Receiver = nullptr;
    QPointer<QObject> m_receiverObject; // set when the receiver is a QObject: its end drops Receiver
    bool m_receiverIsObject = false;
};
