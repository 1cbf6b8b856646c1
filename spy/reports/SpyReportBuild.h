#pragma once

#include "SpyReport.h"

#include <db/cDB.h>
#include <spy/filters/GroupReadRun.h>

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DBAnalyze;

// Builds the report page off the main thread, so that a section whose condition works up to its time limit holds up
// no window: each section's statement runs in a GroupReadRun (its stored condition in a query process of its own),
// its rows are read into a SpyReport::Table there, and the page is put together on the main thread once the last
// section is in. Owned on the main thread by the report window; the database outlives it.
class SpyReportBuild final
{
public:
    struct Failure
    {
        QString title; // the section's
        int code = 0;  // SQLite's result code
        QString message;
    };
    struct Result
    {
        QString page; // as SpyReport::BuildPage makes it for the same rows
        QList<Failure> failures; // in section order; a failed section adds nothing to the page
        // Why the project's pending changes could not be written before the sections ran; empty when nothing was
        // pending or it was written. The page then shows the file without them.
        QString uncommitted;
        bool uncommittedKept = false; // they are still pending, for the next save (else the failure lost them)
    };
    using Progress = std::function<void(int done, int total)>;
    using Finished = std::function<void(const Result &result)>;

    explicit SpyReportBuild(DBAnalyze &db);
    ~SpyReportBuild();
    SpyReportBuild(const SpyReportBuild &) = delete;
    SpyReportBuild &operator=(const SpyReportBuild &) = delete;

    // Builds the page in place of a build still running, which then delivers nothing. The sections' statements read
    // the file, so the project's pending changes are committed first. Each failed section is kept on the database
    // as its own statements' failures are (LastErrorCode, the debug log), without a box: the caller tells them
    // together. With no section to run, finished is called before this returns.
    void start(const QList<SpyReport::Section> &sections, const QString &styleSheet, Progress progress,
               Finished finished, const QDate &today = QDate::currentDate());
    // Ends the build at once (a statement running is stopped, its process killed); nothing is delivered.
    void stop();
    bool running() const { return m_state != nullptr; }

private:
    struct State;
    void sectionDone(const std::shared_ptr<State> &state, int index, const QString &sql, const GroupReadRun::Outcome &outcome);

    DBAnalyze &m_db;
    GroupReadRun m_run;
    // Stops the running statement before each commit of the project's connection, which waits for every reader.
    const std::shared_ptr<cDB::CommitObserver> m_commits;
    std::shared_ptr<State> m_state; // of the build running now; null when none
};
