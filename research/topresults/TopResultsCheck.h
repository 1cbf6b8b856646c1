#pragma once

#include <local/cFoundURL.h>
#include <research/scripts/SESocket.h>
#include <research/scripts/ThreadParseSEResult.h>

#include <db/records/QKeywords.h>
#include <platform/Date.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class DBAnalyze;
class messenger;

// The top results window's work without its widgets: one query per keyword and engine, sent one at a
// time through the search-engine socket, newest first; each fetched page parsed on the parse thread,
// its ranks stored in the project database and its URLs collected; when no query is left, "SR_Done"
// with the found URLs goes to the messenger once.
//
// The parse thread never touches the socket: when its queue is empty it carries CheckNextKeyword to
// the main thread. A page that cannot be parsed (no parse code, a pattern that fails, a PCRE2 limit, a
// database error) is logged and skipped, so a check always ends. Abort (closing the window) stops the
// timer, closes the socket and kills and waits for the thread; nothing is sent after it.
class TopResultsCheck final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIdlePeriod = 1000; // ms, the poll while no check runs
    static constexpr int kCheckPeriod = 100; // ms, during a check

    explicit TopResultsCheck(QObject *parent = nullptr);
    ~TopResultsCheck() override;

    // The opening's part: the variables stripped from redirect links, the project database and the
    // receiver of the messages.
    void Open(messenger &feedback, DBAnalyze &db);

    // Get Results with the ticked keywords and engine ids: builds the queries and sends the first.
    // False (nothing started) without keywords or while a check runs.
    bool Start(const QStringList &keywords, const QList<qint64> &engineIds);
    // Counts one finished query and sends the next one, or marks the check done. Main thread.
    void CheckNextKeyword();
    // The poll: progress, and "SR_Done" once the check is done.
    void TMRCheckDelay_Action();
    void Abort();

    bool isChecking() const { return m_checking; }
    bool isAborted() const { return m_aborted; }
    int ProgressMaximum() const { return m_maximum; }
    int ProgressValue() const { return m_value; }

    // Told after every poll that changed the progress, and when a check has ended (after "SR_Done").
    std::function<void()> onProgress;
    std::function<void()> onCheckEnded;

    QList<cFoundURL> foundURLs;
    bool rankCheckDone = false;
    qint32 rankCheckStatus = 0;
    qint32 TotalChecksToProcess = 0;
    QStringList keywords;
    platform::Date dateChecked;
    QList<std::shared_ptr<QKeywords>> keywordQueue; // not yet sent; the last goes next
    QStringList varsToStrip;

    SESocket LookupSocket;
    ThreadParseSEResult Parsers;
    QTimer TMRCheckDelay;

private:
    void Parsers_Run(ThreadParseSEResult &thread);
    void parsePage(const QKeywords &query, platform::RegEx &regex);

    DBAnalyze *cDB = nullptr;
    messenger *feedback = nullptr;
    bool m_checking = false;
    bool m_aborted = false;
    int m_maximum = 100;
    int m_value = 0;
};
