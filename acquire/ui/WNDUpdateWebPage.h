#pragma once

#include <platform/FolderItem.h>
#include <platform/ui/Window.h>

#include <QList>
#include <QPointer>
#include <QStringList>

class ccDownloadURL;
class messenger;

// "Update Webpage": fetches chosen pages of a project again from the live site into their own files,
// through a website download pane that follows no links. A sheet over the caller's window (a
// window-modal dialog on Linux) without a close button: the caller closes it once it has been told
// "Selected Pages Updated", which is sent once, whether the pages were all fetched or Stop was pressed.
// Its value is the list of the files the run wrote (native paths), so the caller can tell a page the
// server's copy replaced from one that failed and kept its bytes. Before that message, a run that left
// any listed page unreplaced says so in a box over the sheet: each such page with its cause, beside the
// count of pages replaced.
class WNDUpdateWebPage final : public platform::Window
{
    Q_OBJECT

public:
    static constexpr int kWidth = 595;
    static constexpr int kHeight = 420;

    explicit WNDUpdateWebPage(QWidget *parent = nullptr);
    ~WNDUpdateWebPage() override;

    // The window that runs now (one at a time); null when none.
    static WNDUpdateWebPage *current();
    // Closes the running window, if any (its caller's answer to "Selected Pages Updated").
    static void closeCurrent();

    // Lists the pages with their files, starts the pane on them and shows the window. urls and files are
    // parallel; caller receives the message and must outlive the run or close the window first.
    void UpdateURLS(messenger *caller, const QString &siteURL, const QStringList &urls,
                    const QList<platform::FolderItem> &files);
    void ccDownloadURL1_DoneDownloadWebsite(const QString &domain, const platform::FolderItem &folder);

    ccDownloadURL *ccDownloadURL1 = nullptr;
    // The files the run has written so far (native paths), the pages and the files they load.
    QStringList savedFiles() const;
    // "url: cause" of each listed page whose file the run did not replace, in listing order.
    QStringList notReplaced() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The box naming the pages not replaced; nothing when every listed page was.
    void tellNotReplaced();

    messenger *caller = nullptr;
    QPointer<QObject> m_callerObject; // the caller as a QObject, when it is one: it may go while the box waits
    QStringList m_listedURLs;         // the pages handed to UpdateURLS, parallel to m_listedFiles
    QList<platform::FolderItem> m_listedFiles;
    bool m_closing = false; // closeCurrent: the one way the window goes
};
