#include "UrlImport.h"

#include <support/csv/CSVParser.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/DatabaseRecord.h>
#include <platform/Date.h>
#include <platform/SQLiteDatabase.h>
#include <platform/text.h>
#include <platform/Thread.h>
#include <foundation/mURLs.h>
#include <spy/details/HTMLText.h>

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

namespace spytransfer {

namespace {

const QString kSavepoint = QStringLiteral("spy_import");

// Runs an import's statements in a savepoint with the database's own message boxes held back (the
// import ends with one message of its own), and takes back only its rows when it failed.
class ImportScope
{
public:
    explicit ImportScope(DBAnalyze &db) : m_db(db), m_inhibit(db.inHibitMsgBox())
    {
        m_db.setInHibitMsgBox(true);
        m_open = m_db.SQLExecute(QStringLiteral("SAVEPOINT ") + kSavepoint);
    }
    ~ImportScope() { m_db.setInHibitMsgBox(m_inhibit); }
    ImportScope(const ImportScope &) = delete;
    ImportScope &operator=(const ImportScope &) = delete;

    bool open() const { return m_open; }
    // The reason of the last failed statement.
    QString reason() const
    {
        platform::SQLiteDatabase *links = m_db.LinksDb();
        QString text = links ? links->ErrorMessage() : QString();
        if (text.isEmpty())
            text = QStringLiteral("database error %1").arg(m_db.LastErrorCode());
        return text;
    }
    void finish(ImportResult &result)
    {
        if (!m_open)
            return;
        if (result.failed) {
            m_db.SQLExecute(QStringLiteral("ROLLBACK TO ") + kSavepoint);
            m_db.SQLExecute(QStringLiteral("RELEASE ") + kSavepoint);
            result.imported = 0;
            return;
        }
        // Releasing the outermost savepoint is the commit itself; a failure there is a failed import.
        const bool released = m_db.SQLExecute(QStringLiteral("RELEASE ") + kSavepoint);
        if (released)
            m_db.CommitDB();
        if (!released || m_db.LastErrorCode() != 0) {
            result.failed = true;
            result.error = reason();
            result.imported = 0;
        }
    }

private:
    DBAnalyze &m_db;
    bool m_inhibit;
    bool m_open = false;
};

void refuse(ImportResult &result, qint64 line, const QString &reason)
{
    ++result.refused;
    if (result.firstRefused.size() < kNamedRefusals)
        result.firstRefused.push_back({line, reason});
}

// What the details run would learn from the address alone: the domain (no port) and its last label.
void addDomain(platform::DatabaseRecord &record, const QString &url)
{
    const QString domain = mURLs::GetBaseHost(url);
    record.Column(QStringLiteral("domain"), domain);
    record.Column(QStringLiteral("tld"), mURLs::GetTLDForDomain(domain));
}

bool blank(const QString &line)
{
    return line.trimmed().isEmpty() && !line.contains(QChar(0));
}

// Splits a file into lines at LF, CR LF and CR without reading it whole.
class LineReader
{
public:
    explicit LineReader(QFile &file) : m_file(file) {}

    // The next line's bytes (without its end); false at the end of the file. tooLong: the line was
    // longer than kMaxLineBytes and was skipped to its end.
    bool next(QByteArray &line, bool &tooLong)
    {
        line.clear();
        tooLong = false;
        for (;;) {
            if (m_pos >= m_block.size()) {
                if (!fill()) {
                    const bool last = m_pendingEnd;
                    m_pendingEnd = false;
                    return last;
                }
            }
            if (m_skipLF) {
                m_skipLF = false;
                if (m_block.at(m_pos) == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            m_pendingEnd = false;
            const char *data = m_block.constData();
            qsizetype end = m_pos;
            while (end < m_block.size() && data[end] != '\n' && data[end] != '\r')
                ++end;
            if (!tooLong) {
                line.append(data + m_pos, end - m_pos);
                if (line.size() > kMaxLineBytes) {
                    tooLong = true;
                    line.clear();
                }
            }
            if (end == m_block.size()) {
                m_pos = end;
                m_pendingEnd = true; // the text so far is a line even when the file ends here
                continue;
            }
            m_skipLF = data[end] == '\r';
            m_pos = end + 1;
            return true;
        }
    }

private:
    bool fill()
    {
        m_block = m_file.read(1024 * 1024);
        m_pos = 0;
        if (m_first) {
            m_first = false;
            if (m_block.startsWith("\xEF\xBB\xBF"))
                m_pos = 3;
        }
        return m_pos < m_block.size();
    }

    QFile &m_file;
    QByteArray m_block;
    qsizetype m_pos = 0;
    bool m_skipLF = false;
    bool m_first = true;
    bool m_pendingEnd = false;
};

} // namespace

ImportTargets importTargets(DBAnalyze &db, const QString &table)
{
    ImportTargets targets;
    targets.headings << QStringLiteral("Do not Import");
    targets.columns << QStringLiteral("Do not Import");
    platform::SQLiteDatabase *links = db.LinksDb();
    if (!links)
        return targets;
    for (const QString &column : links->FieldNames(table)) {
        const QString heading = mSPY::GetColumnHeaderForDBHeader(column);
        if (heading.isEmpty())
            continue;
        targets.headings << heading;
        targets.columns << column;
    }
    return targets;
}

QList<int> defaultMapping(int fieldCount, const ImportTargets &targets)
{
    QList<int> rows;
    const int k = targets.catalogued();
    if (k <= 0)
        return rows;
    for (int i = 1; i <= fieldCount && i <= k; ++i)
        rows << i % k;
    return rows;
}

QString refusal(const QString &line)
{
    for (const QChar c : line)
        if (c.category() == QChar::Other_Control) // C0, DEL and C1
            return c.unicode() == 0 ? QStringLiteral("holds a NUL character") : QStringLiteral("holds a control character");
    // Only a web address with a host: "javascript:alert(1)" or "=HYPERLINK(...)" would be stored and
    // later opened or exported as given.
    const QUrl url(line, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QStringLiteral("not a full address");
    return {};
}

bool mapsURL(const QHash<QString, QString> &mapping)
{
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
        if (platform::TextEquals(mSPY::GetDBHeaderForColumnHeader(it.value()), QStringLiteral("url")))
            return true;
    return false;
}

ImportResult importCSV(DBAnalyze &db, CSVParser &records, const QHash<QString, QString> &mapping, const QString &table,
                       qint64 firstRecord)
{
    ImportResult result;
    ImportScope scope(db);
    if (!scope.open()) {
        result.failed = true;
        result.error = scope.reason();
        return result;
    }
    QHash<QString, QString> columns; // field name, folded -> column name
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
        columns.insert(it.key().toLower(), mSPY::GetDBHeaderForColumnHeader(it.value()));
    for (qint64 number = firstRecord; !records.Eof(); records.MoveNext(), ++number) {
        QString url;
        QString why = QStringLiteral("no field on URL");
        QHash<QString, QString> others; // column -> value of the fields mapped to other columns
        // From the last field to the first, so the leftmost accepted field mapped to URL wins (and the
        // leftmost field of any other column).
        for (int f = records.FieldCount(); f >= 1; --f) {
            const CSVField &field = records.IdxField(f);
            const QString column = columns.value(field.Name.toLower());
            if (column.isEmpty())
                continue;
            if (!platform::TextEquals(column, QStringLiteral("url"))) {
                others.insert(column, field.Value);
                continue;
            }
            const QString reason = refusal(field.Value);
            if (reason.isEmpty())
                url = field.Value;
            else
                why = reason;
        }
        if (url.isNull()) {
            if (!(records.FieldCount() == 1 && blank(records.IdxField(1).Value)))
                refuse(result, number, why);
        } else {
            platform::DatabaseRecord record;
            record.Column(QStringLiteral("url"), url);
            addDomain(record, url); // a mapped field that is not blank has the last word
            for (auto it = others.cbegin(); it != others.cend(); ++it) {
                const bool derived = platform::TextEquals(it.key(), QStringLiteral("domain"))
                                     || platform::TextEquals(it.key(), QStringLiteral("tld"));
                if (derived && it.value().trimmed().isEmpty())
                    continue;
                // Stored as fetched titles are: their character references read.
                const bool title = platform::TextEquals(it.key(), QStringLiteral("title"));
                record.Column(it.key(), title ? HTMLText::DecodeReferences(it.value()) : it.value());
            }
            db.InsertRecord(table, record);
            if (db.LastErrorCode() != 0) {
                result.failed = true;
                result.error = scope.reason();
                break;
            }
            ++result.imported;
        }
        platform::Thread::YieldToNext();
    }
    if (!result.failed && !records.LastError().isEmpty()) {
        result.failed = true;
        result.error = records.LastError();
    }
    scope.finish(result);
    return result;
}

ImportResult importText(DBAnalyze &db, const QString &path, const platform::Date &found, bool *unreadable)
{
    ImportResult result;
    QFile file(path);
    if (unreadable)
        *unreadable = false;
    if (!file.open(QIODevice::ReadOnly)) {
        if (unreadable)
            *unreadable = true;
        return result;
    }
    ImportScope scope(db);
    if (!scope.open()) {
        result.failed = true;
        result.error = scope.reason();
        return result;
    }
    LineReader reader(file);
    QByteArray bytes;
    bool tooLong = false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (qint64 number = 1; reader.next(bytes, tooLong); ++number) {
        if (tooLong) {
            refuse(result, number, QStringLiteral("longer than %1 bytes").arg(kMaxLineBytes));
            continue;
        }
        decoder.resetState();
        const QString line = decoder(bytes);
        if (decoder.hasError()) {
            refuse(result, number, QStringLiteral("not UTF-8 text"));
            continue;
        }
        if (blank(line))
            continue;
        const QString reason = refusal(line);
        if (!reason.isEmpty()) {
            refuse(result, number, reason);
            continue;
        }
        const qint64 id = db.AddFoundURLToDB(line, found, 0);
        if (db.LastErrorCode() != 0) {
            result.failed = true;
            result.error = scope.reason();
            break;
        }
        if (id >= 0) {
            // A new row, or one of an earlier import: the domain from the address where none is known.
            const QString domain = mURLs::GetBaseHost(line);
            db.SQLExecute(QStringLiteral("UPDATE urls SET domain=?,tld=? WHERE urlid=? AND (domain IS NULL OR domain='')"),
                          {domain, mURLs::GetTLDForDomain(domain), id});
            if (db.LastErrorCode() != 0) {
                result.failed = true;
                result.error = scope.reason();
                break;
            }
            ++result.imported;
        } else {
            ++result.keptAsScanned;
        }
        platform::Thread::YieldToNext();
    }
    if (!result.failed && file.error() != QFileDevice::NoError) {
        result.failed = true;
        result.error = file.errorString();
    }
    scope.finish(result);
    return result;
}

ImportMessage importMessage(const ImportResult &result)
{
    ImportMessage message;
    if (result.failed) {
        message.headline = QStringLiteral("The import failed");
        message.explanation = result.error + QStringLiteral("\n\nNothing of the file was imported.");
        return message;
    }
    auto plural = [](qint64 n, const QString &one, const QString &many) {
        return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
    };
    message.headline = plural(result.imported, QStringLiteral("URL imported"), QStringLiteral("URLs imported"));
    QStringList parts;
    parts << plural(result.refused, QStringLiteral("line refused."), QStringLiteral("lines refused."));
    if (result.keptAsScanned > 0)
        parts << plural(result.keptAsScanned, QStringLiteral("URL already found by a search engine was left as it is."),
                        QStringLiteral("URLs already found by a search engine were left as they are."));
    QString text = parts.join(QLatin1Char(' '));
    if (!result.firstRefused.isEmpty()) {
        text += result.refused > result.firstRefused.size()
                    ? QStringLiteral("\n\nThe first %1:").arg(result.firstRefused.size())
                    : QStringLiteral("\n");
        for (const RefusedLine &refused : result.firstRefused)
            text += QStringLiteral("\nLine %1: %2").arg(refused.line).arg(refused.reason);
    }
    message.explanation = text;
    return message;
}

} // namespace spytransfer
