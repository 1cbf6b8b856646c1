#pragma once

#include "UpdateOffer.h"

#include <foundation/messenger.h>
#include <platform/FolderItem.h>
#include <support/updater/UpdateVerifier.h>
#include <ui/WindowMenuWindow.h>

#include <QPointer>

#include <memory>

class QProgressBar;
class QPushButton;
class QTemporaryDir;
class TimeOutSocket;
class ZipThread;
class cAppIconAnySize;
namespace platform {
class InternetHeaders;
class Label;
class Timer;
}

// Fetches, verifies, unpacks and installs an update, showing its progress: the download goes into a fresh
// private folder and is hashed as it arrives; unless the digest and the signature hold for the offered version
// it is deleted. A verified zip whose entries lie under one folder is extracted there by the zip thread, and
// that folder is swapped in for the installed bundle; then Install and Relaunch quits, and the application
// starts the new copy at quit. Every failure offers the product page (AskDownloadOnline) and closes the window.
// At most one at a time (instance()); deleted when closed. Main thread.
class WNDDownloadUpdate final : public WindowMenuWindow, public messenger
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kMaximumRedirects = 10;
    // Bytes a download may run past the size the version list announces before it is stopped.
    static constexpr qint64 kSizeMargin = 64 * 1024;

    // What a download may take when the version list announces no size ("Update_Download_Limit").
    static qint64 updateDownloadLimit();

    static WNDDownloadUpdate *instance();
    static WNDDownloadUpdate *existing();
    ~WNDDownloadUpdate() override;

    void GetFile(const UpdateOffer &offer);
    void UnZip(const platform::FolderItem &file);
    void UnZip(const QByteArray &archive);
    // The zip thread's messages; always false.
    bool SendMessage(const QString &name, const QVariant &value) override;

    cAppIconAnySize *cAppIcon1 = nullptr;
    platform::Label *TXTLabel = nullptr;
    QProgressBar *PBTransfer = nullptr;
    platform::Label *txtTransfer = nullptr;
    QPushButton *PBMainButton = nullptr;
    TimeOutSocket *HTTPGetFile = nullptr;
    platform::Timer *TMRDoUpdate = nullptr;

    // Progress in 64 bits, scaled onto the bar; a total of -1 (unknown) shows the busy bar.
    void setProgress(qint64 done, qint64 total);
    void PBMainButton_Action();

protected:
    void OpenEvent() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    WNDDownloadUpdate();
    void AskDownloadOnline(const QString &reason);
    void download(const QString &url);
    void applySizeLimit();
    void HTTPGetFile_ReceiveProgress(qint64 received, qint64 total, const QByteArray &newData);
    void HTTPGetFile_DownloadComplete(const QString &url, int status, const platform::InternetHeaders &headers,
                                      const platform::FolderItem &file);
    void HTTPGetFile_PageReceived(const QString &url, int status, const platform::InternetHeaders &headers,
                                  const QByteArray &content);
    void HTTPGetFile_TimedOut();
    void HTTPGetFile_Error(int code);
    bool followRedirect(int status, const platform::InternetHeaders &headers, bool intoFile);
    void startExtraction(std::shared_ptr<class ZipArchive> archive);
    void TMRDoUpdate_Action();
    void failed(const QString &reason);

    UpdateOffer m_offer;
    QString downloadURL;                   // the product page AskDownloadOnline offers
    QString m_requestURL;                  // the address asked last (redirects resolve against it)
    int m_redirects = 0;
    std::shared_ptr<QTemporaryDir> m_folder; // the attempt's private folder; the zip thread's messenger holds it too
    std::shared_ptr<QTemporaryDir> m_besideFolder; // the extraction's, beside the installed copy; held likewise
    platform::FolderItem DownloadedFile;
    platform::FolderItem finalFile;
    UpdateVerifier::RunningDigest m_digest;
    std::weak_ptr<ZipThread> m_zipThread;
    std::shared_ptr<class UpdateMessages> m_messages;
    bool m_ended = false;                  // failed, cancelled or ready: later messages do nothing
};
