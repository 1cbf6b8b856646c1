#pragma once

// Shared by the comparing benchmarks: runs both sides in turns and takes medians, and records the
// SQL statements our side runs so that the sqlite3 command can run exactly the same ones.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace bench {

struct Timing
{
    double wall = 0; // seconds
    double cpu = 0;  // seconds of CPU time of the process that did the work
};

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times work done in this process.
inline Timing timeHere(const std::function<void()> &work)
{
    QElapsedTimer timer;
    const double cpu = processCpuSeconds();
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e9, processCpuSeconds() - cpu};
}

// Times a command; stdin from a file or bytes, stdout and stderr discarded. Wall time 0 on failure.
inline Timing timeCommand(const QString &program, const QStringList &arguments, const QString &inputFile = {},
                          const QByteArray &input = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return {};
    }
    return {double(timer.nsecsElapsed()) / 1e9, 0};
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs ours, then the peer, `rounds` times in turn (so that load and cache changes hit both alike);
// prints every run and returns the two medians of wall time (and ours of CPU time).
struct Medians
{
    double ours = 0;
    double peer = 0;
    double oursCpu = 0;
};

inline Medians interleaved(const char *what, int rounds, const std::function<Timing()> &ours,
                           const std::function<Timing()> &peer)
{
    std::vector<double> a, b, c;
    for (int i = 0; i < rounds; ++i) {
        const Timing o = ours();
        const Timing p = peer();
        std::printf("%s run %d: ours %.3f s (cpu %.3f s), peer %.3f s\n", what, i + 1, o.wall, o.cpu, p.wall);
        std::fflush(stdout);
        a.push_back(o.wall);
        c.push_back(o.cpu);
        b.push_back(p.wall);
    }
    return {median(a), median(b), median(c)};
}

// Records every statement that connections opened in this process run while recording is on, with
// its bound values written in (sqlite3_expanded_sql), as lines of a script for the sqlite3 command.
class StatementRecorder
{
public:
    static StatementRecorder &instance()
    {
        static StatementRecorder recorder;
        return recorder;
    }

    // Call before the connections to record are opened.
    void install()
    {
        if (!m_installed)
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementRecorder::onOpen));
        m_installed = true;
    }
    void start()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_script.clear();
        m_count = 0;
        m_elsewhere = 0;
        m_recorded.clear();
        m_recordedOrder.clear();
        m_on = true;
    }
    void stop()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_on = false;
    }
    const QByteArray &script() const { return m_script; }
    qint64 count() const { return m_count; }
    // A statement the recording's work handed to a process of its own (SQL read from a file runs in the query
    // process), where the trace does not reach: written into the script as the sqlite3 command runs it, its bound
    // values in (expanded over the file, opened read-only). False when it does not prepare there.
    bool addRunElsewhere(const QString &file, const QString &sql, const QVariantList &binds)
    {
        sqlite3 *raw = nullptr;
        const int opened = sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *prepared = nullptr;
        bool ok = opened == SQLITE_OK && sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &prepared, nullptr) == SQLITE_OK;
        for (int b = 0; ok && b < binds.size(); ++b) {
            const QVariant &value = binds.at(b);
            if (value.isNull())
                sqlite3_bind_null(prepared, b + 1);
            else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Bool)
                sqlite3_bind_int64(prepared, b + 1, value.toLongLong());
            else if (value.typeId() == QMetaType::Double)
                sqlite3_bind_double(prepared, b + 1, value.toDouble());
            else
                sqlite3_bind_text(prepared, b + 1, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        char *expanded = ok ? sqlite3_expanded_sql(prepared) : nullptr;
        if (expanded) {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_script += QByteArray(expanded) + ";\n";
            ++m_elsewhere;
        }
        ok = ok && expanded;
        sqlite3_free(expanded);
        sqlite3_finalize(prepared);
        sqlite3_close(raw);
        return ok;
    }
    // How many of the script's statements ran elsewhere (addRunElsewhere), since start().
    qint64 countElsewhere() const { return m_elsewhere; }
    bool save(const QString &path) const
    {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(m_script) == m_script.size();
    }
    // The setting pragmas ("PRAGMA name=value") that the connections which ran statements in the
    // recording had run since they were opened, in their order: a connection's page cache, journal
    // and sync settings change its speed, so a replay that skips them runs on other terms.
    QByteArray settings() const
    {
        QByteArray out;
        for (sqlite3 *db : m_recordedOrder) {
            const auto found = m_settings.find(db);
            if (found != m_settings.end())
                out += found->second;
        }
        return out;
    }
    // The settings, then the script: what the sqlite3 command runs to do what the recorded
    // connections did, on the same terms.
    bool saveReplay(const QString &path) const
    {
        const QByteArray replay = settings() + m_script;
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(replay) == replay.size();
    }

private:
    // Connections of the runs off the main thread record too, while the main thread's run.
    static int onOpen(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        const std::lock_guard<std::mutex> guard(instance().m_mutex);
        instance().m_settings.erase(db); // a new connection at a closed one's address
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementRecorder::onStatement, nullptr);
        return SQLITE_OK;
    }
    static int onStatement(unsigned, void *, void *statement, void *text)
    {
        StatementRecorder &r = instance();
        const std::lock_guard<std::mutex> guard(r.m_mutex);
        const char *sql = static_cast<const char *>(text);
        if (!sql || (sql[0] == '-' && sql[1] == '-')) // "--": a trigger's part of a statement
            return 0;
        sqlite3 *db = sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement));
        if (isSettingPragma(sql))
            r.m_settings[db] += QByteArray(sql) + ";\n";
        if (!r.m_on)
            return 0;
        if (r.m_recorded.insert(db).second)
            r.m_recordedOrder.push_back(db);
        char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        r.m_script += expanded ? expanded : sql;
        r.m_script += ";\n";
        ++r.m_count;
        sqlite3_free(expanded);
        return 0;
    }

    static bool isSettingPragma(const char *sql)
    {
        const QByteArray text = QByteArray(sql).trimmed();
        return text.left(6).compare("PRAGMA", Qt::CaseInsensitive) == 0 && text.contains('=');
    }

    std::mutex m_mutex;
    QByteArray m_script;
    std::map<sqlite3 *, QByteArray> m_settings; // by connection, since it was opened
    std::set<sqlite3 *> m_recorded;             // the connections that ran statements in the recording
    std::vector<sqlite3 *> m_recordedOrder;
    qint64 m_count = 0;
    qint64 m_elsewhere = 0;
    bool m_on = false;
    bool m_installed = false;
};

inline void printRatio(const char *what, double ours, double peer)
{
    std::printf("ratio: %s %.2f\n", what, peer > 0 ? ours / peer : 0.0);
}

} // namespace bench
