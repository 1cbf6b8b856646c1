#pragma once

#include <local/LocalAnalysisWindow.h>
#include <platform/ui/Window.h>

#include <QPointer>

class cAppIcon;
class cPageDownloader;
class messenger;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace platform {
class Label;
class Listbox;
}

// The sheet shown while the top pages of a keyword are downloaded one after the other: the bar, a log
// of the downloader's lines behind a disclosure triangle, and Cancel. Its opener starts every page on
// downloadSocket and moves the bar; the sheet itself has no logic beyond that. Every close (Cancel,
// Escape, the opener) closes the socket first, so a stopped page never answers.
class WNDDownloadingTopSites final : public platform::Window
{
    Q_OBJECT

public:
    static constexpr int kCollapsedHeight = 166;
    static constexpr int kWidth = 455;

    explicit WNDDownloadingTopSites(QWidget *parent = nullptr);
    ~WNDDownloadingTopSites() override;

    cPageDownloader *downloadSocket = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    platform::Listbox *LSTDetails = nullptr;
    cAppIcon *cAppIcon1 = nullptr;
    platform::Label *Label1 = nullptr;
    platform::Label *Label2 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QToolButton *DisclosureTriangle1 = nullptr;
    platform::Label *Label3 = nullptr;

    void downloadSocket_updateLog(const QString &line);
    void PushButton1_Action();
    void DisclosureTriangle1_Action();

protected:
    void Close() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setTriangle(bool open);
};

// What the local project holds of the sheet: a handle that stays valid after the user closed the
// sheet (IsOpen false), and closes a sheet still open when it goes.
class TopSitesDownloadSheet final : public TopSitesDownload
{
public:
    // Makes and shows the sheet over parent; every page's "CA_Done" goes to receiver. The opener's own
    // bar, when given, follows the sheet's.
    TopSitesDownloadSheet(QWidget *parent, messenger *receiver, QProgressBar *openerBar = nullptr);
    ~TopSitesDownloadSheet() override;

    bool IsOpen() const override;
    void SetMaximum(int maximum) override;
    void Advance() override;
    void Download(const cFoundURL &page) override;
    void Close() override;

    WNDDownloadingTopSites *window() const { return m_window.data(); }

private:
    QPointer<WNDDownloadingTopSites> m_window;
    messenger *m_receiver;
    QPointer<QProgressBar> m_openerBar;
};
