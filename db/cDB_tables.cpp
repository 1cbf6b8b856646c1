// The table and field helpers of cDB: schema from column dictionaries, single fields, table dumps.
#include "cDB.h"

#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/Thread.h>
#include <platform/sqlnames.h>
#include <platform/text.h>

#include <QStringList>

namespace {

// showMessage takes the text before the first two line ends as the headline, so this gap parts a
// message's headline from its detail.
QString lineBreaks()
{
    return platform::EndOfLine() + platform::EndOfLine();
}

// A dump field holding the separator, a line break or a quote is quoted (quotes doubled), so that
// every line of the dump is one row and every ";" separates two fields.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
        && !text.contains(QLatin1Char('"')))
        return text;
    // The text is copied first because replace changes the string it is called on. For example,
    // a;"b" becomes "a;""b""".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

bool cDB::CreateTable(const QString &table, const platform::Dictionary &columns)
{
    // Nothing runs in this case, so LastErrorCode still holds the outcome of an earlier statement
    // and no failure is reported.
    if (table.isEmpty() || columns.Count() == 0)
        return false;
    QString list;
    for (int i = 0; i < columns.Count(); ++i) {
        // The definition goes into the statement exactly as given, since SQLite takes no bound
        // parameters in a schema statement. It must therefore be the program's own text, never
        // outside input.
        list += platform::sqlName(columns.Key(i)) + QLatin1Char(' ') + columns.ValueAt(i).toString();
        // The last column gets no comma, because SQLite rejects a trailing one.
        if (i < columns.Count() - 1)
            list += QLatin1Char(',');
        platform::Thread::YieldToNext();
    }
    // There is no IF NOT EXISTS, so a table that is already there makes this fail and be reported;
    // HasTable can be asked first.
    SQLExecute(QStringLiteral("CREATE TABLE ") + platform::sqlName(table) + QStringLiteral(" (") + list + QLatin1Char(')'));
    return m_lastErrorCode == 0;
}

bool cDB::HasTable(const QString &table)
{
    if (!m_linksDb)
        return false;
    const QStringList names = m_linksDb->TableNames();
    for (const QString &name : names) {
        // SQLite ignores the case of ASCII letters in table names, so "Links" has to find "links"
        // here too.
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
        platform::Thread::YieldToNext();
    }
    return false;
}

bool cDB::HasColumnForTable(const QString &table, const QString &column)
{
    // This also covers a missing connection: HasTable is false without one, so m_linksDb can be
    // used below.
    if (!HasTable(table))
        return false;
    const QStringList names = m_linksDb->FieldNames(table);
    for (const QString &name : names) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
        platform::Thread::YieldToNext();
    }
    return false;
}

// No result comes back; a failure shows only in LastErrorCode. SQLite refuses a column that exists
// already, which HasColumnForTable can tell beforehand.
void cDB::AddColumnToTable(const QString &table, const QString &column, const QString &definition)
{
    SQLExecute(QStringLiteral("ALTER TABLE ") + platform::sqlName(table) + QStringLiteral(" ADD ") + platform::sqlName(column)
               + QLatin1Char(' ') + definition);
}

QVariant cDB::GetFieldFromTable(const QString &table, const QString &field, const QString &keyColumn,
                                const QString &keyValue)
{
    // Without an ORDER BY, the row is not determined when several match the key.
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(
        QStringLiteral("SELECT ") + platform::sqlName(field) + QStringLiteral(" FROM ") + platform::sqlName(table)
            + QStringLiteral(" WHERE ") + platform::sqlName(keyColumn) + QStringLiteral("=? LIMIT 1"),
        {keyValue});
    // A failed statement and a key without a row both give an invalid variant; LastErrorCode tells
    // them apart.
    if (!rs || rs->Eof())
        return {};
    return rs->IdxField(1).Value();
}

// The change stays pending until a later commit, unlike that of SetFieldInTable. A key that
// matches no row still gives true, because such an UPDATE succeeds.
bool cDB::SetFieldForTable(const QString &table, const QString &field, const QString &keyColumn,
                           const QString &keyValue, const QVariant &value)
{
    // Only numbers and text have a place in the statement; any other kind leaves the value out, and the
    // statement then fails and is reported like any faulty one.
    bool bindable = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        bindable = true;
        break;
    default:
        break;
    }
    const QString sql = QStringLiteral("UPDATE ") + platform::sqlName(table) + QStringLiteral(" SET ") + platform::sqlName(field)
        + QLatin1Char('=') + (bindable ? QStringLiteral("?") : QString()) + QStringLiteral(" WHERE  ")
        + platform::sqlName(keyColumn) + QStringLiteral("=?");
    // The order follows the question marks: the value, if it has one, then the key.
    QVariantList binds;
    if (bindable)
        binds << value;
    binds << keyValue;
    SQLExecute(sql, binds);
    return m_lastErrorCode == 0;
}

QVariant cDB::SetFieldInTable(const QString &table, const QString &field, const QString &value,
                              const QString &keyColumn, const QString &keyValue)
{
    // The caller's setting is put back afterwards instead of being set to false, so a caller that
    // had already silenced the boxes keeps them silenced.
    const bool inhibit = m_inHibitMsgBox;
    m_inHibitMsgBox = true;
    SQLExecute(QStringLiteral("UPDATE ") + platform::sqlName(table) + QStringLiteral(" SET ") + platform::sqlName(field)
                   + QStringLiteral(" = ? WHERE ") + platform::sqlName(keyColumn) + QStringLiteral("=?"),
               {value, keyValue});
    m_inHibitMsgBox = inhibit;
    if (m_lastErrorCode != 0)
        return QVariant(false);
    // This commits everything pending on the connection, not just this field.
    CommitDB();
    return QVariant(true);
}

QString cDB::GetTableAsCSV(const QString &table)
{
    if (!HasTable(table)) {
        showMessage(kTheTableDoesNotExistInTheDatabase() + lineBreaks()
                    + platform::ReplaceAll(kTableNameDoesntExistMsg(), QStringLiteral("[^0]"), table));
        return {};
    }
    const QStringList names = m_linksDb->FieldNames(table);
    if (names.isEmpty())
        return {};
    QStringList lines;
    QStringList header;
    for (const QString &name : names) {
        header << csvField(name);
        platform::Thread::YieldToNext();
    }
    lines << header.join(QLatin1Char(';'));
    // If the select fails, rs is null and the loop is skipped, so the result is the header line
    // alone.
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT * FROM ") + platform::quotedSqlName(table));
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        QStringList fields;
        // IdxField counts from 1, hence the range up to and including FieldCount.
        for (int i = 1; i <= rs->FieldCount(); ++i) {
            fields << csvField(rs->IdxField(i).StringValue());
            platform::Thread::YieldToNext();
        }
        lines << fields.join(QLatin1Char(';'));
        platform::Thread::YieldToNext();
    }
    return lines.join(QLatin1Char('\n'));
}

bool cDB::saveSortOrders(const QString &table, const QString &idColumn, const QList<qint64> &ids)
{
    const QString sql = QStringLiteral("UPDATE ") + platform::sqlName(table) + QStringLiteral(" SET sortOrder=? WHERE ")
        + platform::sqlName(idColumn) + QStringLiteral("=?");
    // A savepoint: a failure undoes this order alone, never the changes pending beside it (a failed commit's).
    if (!beginSavepoint(QStringLiteral("sort_orders")))
        return false;
    // The positions start at 0: ids 30, 10, 20 get sortOrder 0, 1 and 2. An id without a row is no
    // failure and simply leaves its number unused.
    for (int i = 0; i < ids.size(); ++i) {
        if (!SQLExecute(sql, {i, ids.at(i)}))
            break;
        platform::Thread::YieldToNext();
    }
    const bool done = m_lastErrorCode == 0;
    // The savepoint is closed on both paths, before the commit or the early return.
    endSavepoint(QStringLiteral("sort_orders"), done);
    if (!done)
        return false;
    CommitDB();
    return m_lastErrorCode == 0;
}
