#pragma once

#include <db/records/URLListItem.h>
#include <platform/ui/Picture.h>

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <vector>

class DBAnalyze;
class MegaListbox;
class QLabel;
class QLineEdit;
class QPushButton;
class SEDetails;
class TigerButton;
class TimeOutSocket;
class cAppIcon;

// The sheet in which the user gathers the off-page details of a local project's site: the site's
// facts (server address and country, traffic rank, PageRank, domain age, social counts) through one
// details socket, then each page's over a pool of five, then the priorities of the site's XML sitemap
// (the local "sitemap.xml" first, else the web), all written into the project database. One shared
// instance, released when it closes; closing stops every socket, and no later event reaches it.
class WNDGetOffPageDetails final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 5;
    static constexpr int kFirstDispatchMs = 0;
    static constexpr int kNextDispatchMs = 2000;
    // Sitemap entries applied in one run, an index's children included.
    static constexpr int kMaximumSitemapEntries = 50000;

    // The open instance, or a new one.
    static WNDGetOffPageDetails *Instance();
    // The open instance or null.
    static WNDGetOffPageDetails *Current();

    explicit WNDGetOffPageDetails(QWidget *parent = nullptr);
    ~WNDGetOffPageDetails() override;

    // Lists the project's pages and shows the sheet on parent. While the sheet is open on one project,
    // a request for another, or any request during a run, is turned away (the open sheet comes forward).
    void ShowMe(DBAnalyze &db, QWidget *parent);

    // Controls, by their design names.
    QLineEdit *txtDomain() const { return m_domain; }
    QLabel *txtstatus() const { return m_status; }
    MegaListbox *LSTWebpageFiles() const { return m_list; }
    TigerButton *TigerButton1() const { return m_stop; }
    QPushButton *PushButton1() const { return m_cancel; }
    QPushButton *PushButton2() const { return m_start; }
    SEDetails *SEDetailsSocket() const { return m_siteSocket; }
    const std::vector<SEDetails *> &AllSockets() const { return m_sockets; }
    QTimer &TMRSendToSocket() { return m_dispatch; }

    int retrievalMode() const { return m_retrievalMode; }
    bool hasSitemap() const { return m_hasSitemap; }
    bool isRunning() const { return m_running; }
    const QList<URLListItem> &URLIDs() const { return m_queue; }

    // For tests: a certificate authority file for every socket, and the sockets' watchdog period.
    void SetTrustedCertificates(const QString &pemFile) { m_caFile = pemFile; }
    void SetWatchdogInterval(int ms) { m_watchdogMs = ms; }

signals:
    // The run has ended without closing the window (no sitemap to read, or it could not be opened).
    void runEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override; // Escape is Cancel

private:
    void PushButton1_Action();
    void PushButton2_Action();
    void TigerButton1_Action();
    void TMRSendToSocket_Action();
    void connectSocket(SEDetails *socket);
    SEDetails *makeSocket();
    void GetWebPageDetails();
    bool AreSocketsRunning() const;
    void siteStageEnded();
    void pageEnded(SEDetails *socket);
    void pageStageEnded();
    void getSitemapFile();
    void downloadSitemap(const QString &url);
    void sitemapDownloaded(int httpStatus, const QByteArray &content);
    void sitemapFailed(const QString &reason);
    void ParseSitemapFile(const QByteArray &text);
    void readNextIndexChild();
    void applyPriorities();
    void DoneitAll();
    void endRunHere();
    void stopEverySocket();
    // A confirmed Stop: ends the run and keeps the window, Start ready for another.
    void stopScan();
    void makeSiteSockets();
    void writePage(SEDetails *socket, const QString &column, int value);
    bool sitePhase() const { return m_retrievalMode == 1; }

    DBAnalyze *cdb = nullptr;
    int m_retrievalMode = 0;
    std::vector<SEDetails *> m_sockets;
    bool isClosing = false;
    bool m_running = false;
    bool m_pageStageDone = false;
    bool m_doneItAll = false;
    QList<URLListItem> m_pages;  // every row's item, as ShowMe built them
    QList<URLListItem> m_queue;  // pages not yet handed to a socket in this run
    bool m_hasSitemap = false;
    platform::Picture iconFile;
    QString m_caFile;
    int m_watchdogMs = 0;

    // The sitemap stage: the entries read so far, the index children left to read.
    struct Entry { QString url; float priority; };
    std::vector<Entry> m_entries;
    QStringList m_indexChildren;
    QStringList m_failedLookups; // the services that failed in this run, each named once
    bool m_readingIndex = false;
    bool m_sitemapPending = false;

    cAppIcon *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_domainLabel = nullptr;
    QLineEdit *m_domain = nullptr;
    TigerButton *m_stop = nullptr;
    QLabel *m_status = nullptr;
    MegaListbox *m_list = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_start = nullptr;
    SEDetails *m_siteSocket = nullptr;
    TimeOutSocket *m_sitemapSocket = nullptr;
    QTimer m_dispatch;
};
