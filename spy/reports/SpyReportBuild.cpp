#include "SpyReportBuild.h"

#include <db/DBAnalyze.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <algorithm>
#include <utility>
#include <vector>

struct SpyReportBuild::State
{
    QString styleSheet;
    // One per section, written by the run's thread (each by its own section's read) before that section's outcome
    // is posted, read on the main thread once every outcome is in.
    std::vector<SpyReport::Table> tables;
    int total = 0;   // sections that run
    int done = 0;
    Progress progress;
    Finished finished;
    Result result;
    QList<std::pair<int, Failure>> failures; // by section index, as they arrive
};

SpyReportBuild::SpyReportBuild(DBAnalyze &db)
    : m_db(db), m_run(db.DataBaseFile().NativePath()),
      m_commits(std::make_shared<cDB::CommitObserver>([this](bool before) {
          if (before)
              m_run.pause();
          else
              m_run.resume();
      }))
{
    m_db.observeCommits(m_commits);
}

SpyReportBuild::~SpyReportBuild()
{
    stop();
}

void SpyReportBuild::stop()
{
    m_state.reset();
    m_run.stop();
}

void SpyReportBuild::start(const QList<SpyReport::Section> &sections, const QString &styleSheet, Progress progress,
                           Finished finished, const QDate &today)
{
    stop();
    auto state = std::make_shared<State>();
    state->styleSheet = styleSheet;
    state->tables.resize(size_t(sections.size()));
    state->progress = std::move(progress);
    state->finished = std::move(finished);

    // The sections read the file: the changes made on the project's connection go in first. A failed commit keeps
    // them pending (or says they are lost), and the page is built from the file without them.
    if (m_db.LinksDb() && m_db.LinksDb()->InTransaction()) {
        const bool inhibit = m_db.inHibitMsgBox();
        m_db.setInHibitMsgBox(true);
        if (!m_db.CommitDB()) {
            state->result.uncommitted = m_db.LastFailureMessage();
            state->result.uncommittedKept = m_db.LinksDb()->InTransaction();
        }
        m_db.setInHibitMsgBox(inhibit);
    }

    QList<std::pair<int, SpyQuery::Statement>> statements;
    for (int i = 0; i < sections.size(); ++i)
        if (std::optional<SpyQuery::Statement> statement = SpyReport::sectionStatement(sections.at(i), today))
            statements.push_back({i, std::move(*statement)});
    state->total = int(statements.size());
    m_state = state;
    if (statements.isEmpty()) {
        sectionDone(state, -1, {}, {});
        return;
    }
    for (const auto &[index, statement] : std::as_const(statements)) {
        const QString title = sections.at(index).title;
        SpyReport::Table *table = &state->tables[size_t(index)];
        m_run.read(
            index, statement, [table, title](platform::RecordSet &rows) { *table = SpyReport::ReadTable(title, rows); },
            [this, state, index, title, sql = statement.sql](const GroupReadRun::Outcome &outcome) {
                if (!outcome.ok)
                    state->failures.push_back({index, Failure{title, outcome.code, outcome.message}});
                sectionDone(state, index, sql, outcome);
            });
    }
}

void SpyReportBuild::sectionDone(const std::shared_ptr<State> &state, int index, const QString &sql,
                                 const GroupReadRun::Outcome &outcome)
{
    if (state != m_state)
        return; // a build given up since
    if (index >= 0) {
        ++state->done;
        if (!outcome.ok) {
            // Kept as a failed statement of the project is kept; the caller tells every failure in one box.
            const bool inhibit = m_db.inHibitMsgBox();
            m_db.setInHibitMsgBox(true);
            m_db.reportFailure(outcome.code, outcome.message, sql);
            m_db.setInHibitMsgBox(inhibit);
        }
        if (state->done < state->total) {
            if (state->progress)
                state->progress(state->done, state->total);
            return;
        }
    }
    std::sort(state->failures.begin(), state->failures.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[at, failure] : std::as_const(state->failures))
        state->result.failures << failure;
    state->result.page = SpyReport::PageOf(state->styleSheet, state->tables);
    m_state.reset();
    if (state->finished)
        state->finished(state->result);
}
