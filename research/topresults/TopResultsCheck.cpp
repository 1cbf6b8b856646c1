/*
 * Runs a check as a relay between the main thread and the parse thread. Start fills keywordQueue
 * and CheckNextKeyword hands one query to the socket; the fetched page goes to Parsers, where
 * Parsers_Run calls parsePage and then posts CheckNextKeyword back. An empty queue only sets
 * rankCheckDone; the timer's TMRCheckDelay_Action notices it and reports the end. Open has to come
 * before Start, or there is no database to store in and no receiver to tell.
 */
#include "TopResultsCheck.h"

#include "ResultPageParser.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/RuntimeException.h>

#include <QMetaObject>
#include <QVariant>

namespace {

QString queueContext(const QKeywords *query)
{
    if (query == nullptr)
        return QStringLiteral("currentQueue = nil\n");
    return QStringLiteral("currentQueue not nil position: ") + QString::number(query->Position) + QStringLiteral(" urlid:")
        + query->URL + QStringLiteral(" seid:") + query->SearchEngineURL + u'\n';
}

} // namespace

TopResultsCheck::TopResultsCheck(QObject *parent) : QObject(parent)
{
    // A page that arrives after Abort is dropped here, as the parse thread has already been
    // stopped.
    connect(&LookupSocket, &SESocket::finishedScan, this, [this](std::shared_ptr<QKeywords> query) {
        if (!m_aborted)
            Parsers.AddQueue(std::move(query));
    });
    // The query counts as done and yields nothing.
    connect(&LookupSocket, &HTTPSocketZorp::errorOccurred, this, [this](int) { CheckNextKeyword(); });
    Parsers.SetPriority(5);
    Parsers.onRun = [this](ThreadParseSEResult &thread) { Parsers_Run(thread); };
    TMRCheckDelay.setInterval(kIdlePeriod);
    connect(&TMRCheckDelay, &QTimer::timeout, this, [this] { TMRCheckDelay_Action(); });
    TMRCheckDelay.start();
}

TopResultsCheck::~TopResultsCheck()
{
    // The parse thread uses foundURLs, varsToStrip and cDB, so it has to be stopped before the
    // members are destroyed.
    Abort();
}

void TopResultsCheck::Open(messenger &receiver, DBAnalyze &db)
{
    varsToStrip << QStringLiteral("sa") << QStringLiteral("ei") << QStringLiteral("ved") << QStringLiteral("usg");
    // Both are kept as plain pointers and not owned: they must outlive the check or at least last
    // until Abort.
    cDB = &db;
    feedback = &receiver;
}

bool TopResultsCheck::Start(const QStringList &ticked, const QList<qint64> &engineIds)
{
    if (m_checking || m_aborted)
        return false;
    try {
        // The reset comes before the test for keywords, so a call without any still clears
        // foundURLs and switches the timer to the short period before it returns false.
        rankCheckDone = false;
        rankCheckStatus = 0;
        TMRCheckDelay.setInterval(kCheckPeriod);
        TMRCheckDelay.start();
        foundURLs.clear();
        // Taken once, so all rows stored by this check carry the same date.
        dateChecked = platform::Date::now();
        keywords = ticked;
        if (keywords.isEmpty())
            return false;
        // Has to be set before CheckNextKeyword, which returns at once when no check runs.
        m_checking = true;
        LookupSocket.Start(QStringLiteral("n/a"));
        DBInternal *appDB = DBGlobals::MyDB();
        for (const QString &keyword : std::as_const(keywords)) {
            for (const qint64 id : engineIds) {
                auto query = std::make_shared<QKeywords>();
                query->Keyword = keyword;
                query->seId = id;
                query->SearchEngineURL = appDB != nullptr ? appDB->GetSEURLForId(id) : QString();
                keywordQueue.append(std::move(query));
            }
        }
        // Three keywords and two engines make 6 queries. Without engines the total is 0 and the
        // maximum 1; the first CheckNextKeyword then finds an empty queue and the next poll ends
        // the check.
        TotalChecksToProcess = static_cast<qint32>(keywords.size() * engineIds.size());
        m_maximum = qMax(1, TotalChecksToProcess);
        m_value = 0;
        if (onProgress)
            onProgress();
        CheckNextKeyword();
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("WNDMain.CheckRankings"));
    }
    return true;
}

void TopResultsCheck::CheckNextKeyword()
{
    if (m_aborted || !m_checking)
        return;
    // The call from Start counts too, so 6 queries bring 7 calls: the value is 1 while the first
    // query is still out.
    ++rankCheckStatus;
    if (keywordQueue.isEmpty()) {
        rankCheckDone = true;
        return;
    }
    rankCheckDone = false;
    LookupSocket.GetNextItem(keywordQueue.takeLast());
}

void TopResultsCheck::TMRCheckDelay_Action()
{
    if (m_aborted)
        return;
    if (rankCheckDone) {
        // Off before the message, so it goes once.
        TMRCheckDelay.stop();
        // All flags are reset before the callbacks and the message, so code called from them
        // already sees an idle check.
        rankCheckDone = false;
        m_checking = false;
        m_value = m_maximum;
        if (onProgress)
            onProgress();
        // The receiver gets its own copy of the list; a later Start that clears foundURLs does not
        // change it.
        if (feedback != nullptr)
            feedback->SendMessage(QString(MessageNames::kSRDone), QVariant::fromValue(foundURLs));
        // The receiver closes the window; its deletion waits for the event loop.
        if (!m_aborted && onCheckEnded)
            onCheckEnded();
        return;
    }
    // The count ends one above the number of queries, hence the cap.
    const int value = qMin(rankCheckStatus, m_maximum);
    if (value != m_value) {
        m_value = value;
        if (onProgress)
            onProgress();
    }
}

void TopResultsCheck::Abort()
{
    if (m_aborted)
        return;
    // Set first, so that socket signals, timer ticks and calls already posted by the parse thread
    // return without effect. It is never reset: Start refuses from now on, and another check needs
    // a new object.
    m_aborted = true;
    m_checking = false;
    TMRCheckDelay.stop();
    LookupSocket.CloseZorp();
    // Blocks until the parse thread has ended.
    Parsers.KillAndWait();
    keywordQueue.clear();
}

void TopResultsCheck::Parsers_Run(ThreadParseSEResult &thread)
{
    thread.isWorking = true;
    // Shared by all pages of this run; parsePage sets the pattern and limits anew for each.
    platform::RegEx regex;
    do {
        std::shared_ptr<QKeywords> query = thread.NextQueue();
        if (query) {
            try {
                parsePage(*query, regex);
            } catch (platform::RuntimeException &e) {
                // The check goes on with the next page; the page's failure is kept in the log.
                RuntimeExceptionPlus::DebugLog(QStringLiteral("Parsers.Run ") + queueContext(query.get()) + e.message());
            }
        }
        platform::Thread::YieldToNext();
    } while (thread.HasQueue());
    thread.isWorking = false;
    // The socket lives on the main thread.
    QMetaObject::invokeMethod(this, [this] { CheckNextKeyword(); }, Qt::QueuedConnection);
}

void TopResultsCheck::parsePage(const QKeywords &query, platform::RegEx &regex)
{
    DBInternal *appDB = DBGlobals::MyDB();
    const QString parseCode = appDB != nullptr
        ? appDB->GetFieldFromTable(QStringLiteral("searchengines"), QStringLiteral("parsecode"), QStringLiteral("id"),
                                   QString::number(query.seId))
              .toString()
        : QString();
    if (parseCode.isEmpty())
        throw ParseError(QStringLiteral("Could not get parse code for the selected search engine"),
                         QStringLiteral("WNDMain.Parsers.Run - Could not get regex for search engine ") + query.SearchEngineURL);
    regex.SetSearchPattern(parseCode);
    regex.Options() = ThreadParseSEResult::ParseCodeOptions();
    // The two limits bound PCRE2's backtracking, so a badly matching pattern ends in an exception
    // instead of holding the thread.
    regex.SetMatchLimit(ThreadParseSEResult::kParseMatchLimit);
    regex.SetDepthLimit(ThreadParseSEResult::kParseDepthLimit);
    // FromGroups needs both groups; a missing one would read as an empty title or address.
    if (regex.CaptureCount() < 2)
        throw platform::RuntimeException(QStringLiteral("The parse code of the search engine has fewer than two groups"));
    const int used = ResultPageParser::Parse(
        query, regex, varsToStrip, foundURLs,
        [&](const QString &url, const QString &title, qint32 rank) {
            // False makes Parse leave the page, so without a database it stops at the first match.
            if (cDB == nullptr)
                return false;
            const bool stored = cDB->competitorsAddSearchResult(query, url, title, rank, dateChecked);
            // A refusal without an error code ends the page just the same, but is not logged.
            if (!stored && cDB->LastErrorCode() != 0)
                RuntimeExceptionPlus::DebugLog(QStringLiteral("Parsers.Run ") + queueContext(&query)
                                               + QStringLiteral("database error ") + QString::number(cDB->LastErrorCode()));
            return stored;
        },
        [] { platform::Thread::YieldToNext(); });
    if (used == 0)
        RuntimeExceptionPlus::DebugLog(QStringLiteral("No items found for: ") + query.Keyword + QStringLiteral(" search engine: ")
                                       + query.SearchEngineURL);
}
