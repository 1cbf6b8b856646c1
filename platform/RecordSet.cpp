/*
 * Lets a caller walk, read and edit a query's result rows held in memory, writing changes back to
 * the database by rowid. A field is a set and a column number: it holds no value, but reads the
 * set's current row at each call, so it follows the cursor and must not outlive its set. Values
 * set through a field are staged beside the rows until Update() turns them into one UPDATE, and
 * every cursor move drops them. Reading without a current row throws, while editing failures
 * return false and leave their error on the connection, if it still exists.
 */
#include "RecordSet.h"

#include "Date.h"
#include "RuntimeException.h"
#include "SQLiteConnection_p.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace platform {

namespace {

// SQLite's text-to-number rule: the longest leading number, blanks before it skipped ("12abc" is
// 12, "abc" none). *isInteger is false when the number has a fraction or an exponent.
QString numberPrefix(const QString &text, bool *isInteger)
{
    // Checks the bound itself, so the scans below may ask one past the end. ASCII digits only.
    const auto digit = [&text](int at) { return at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); };
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    for (; digit(i); ++i)
        ++digits;
    *isInteger = true;
    // The point counts only with a digit on at least one side: "5." and ".5" are numbers, a lone
    // "." is none.
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        int j = i + 1;
        int fractionDigits = 0;
        for (; digit(j); ++j)
            ++fractionDigits;
        if (digits + fractionDigits > 0) {
            *isInteger = false;
            digits += fractionDigits;
            i = j;
        }
    }
    // An exponent needs digits of its own: "2e3x" gives "2e3", but "1e" gives "1", which is still
    // an integer.
    if (digits > 0 && i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        const int exponentStart = j;
        while (digit(j))
            ++j;
        if (j > exponentStart) {
            *isInteger = false;
            i = j;
        }
    }
    // The sign is part of the prefix, the skipped blanks are not: " -7kg" gives "-7". A sign alone
    // gives an empty string, which the callers convert to 0.
    return digits > 0 ? text.mid(start, i - start) : QString();
}

// Casting a NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast. The upper test is >= because the literal is 2^63 as a double, one more
// than the largest qint64.
qint64 clampToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

qint64 toInt64(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return clampToInt64(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool isInteger = true;
        const QString prefix = numberPrefix(value.toString(), &isInteger);
        bool ok = false;
        // Integers are parsed as such because a double is exact only up to 2^53. When that
        // overflows or there is no number, the double path takes over: "9223372036854775808"
        // clamps to the maximum, "1e3" gives 1000, "abc" gives 0.
        const qint64 exact = isInteger ? prefix.toLongLong(&ok) : 0;
        return ok ? exact : clampToInt64(prefix.toDouble());
    }
    // A NULL, held as an invalid QVariant, ends here and reads as 0.
    default:
        return 0;
    }
}

double toDouble(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool isInteger = true;
        return numberPrefix(value.toString(), &isInteger).toDouble();
    }
    default:
        return 0;
    }
}

QString toText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads as "0.3" and 3.0 as "3".
    case QMetaType::Double:
        // Locale-free, no ".0" on whole values, as the system writes numbers.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.isValid() ? value.toString() : QString();
    }
}

} // namespace

// --- DatabaseField ---

void DatabaseField::requireValid() const
{
    // Field() hands out a field without a set for an unknown name, so the mistake surfaces here,
    // at first use, not at the lookup.
    if (!m_set)
        throw NilObjectException(QStringLiteral("The record set has no field of that name"));
}

QString DatabaseField::Name() const
{
    requireValid();
    return m_set->m_rows->columns.at(size_t(m_column)).name;
}

QVariant DatabaseField::Value() const
{
    requireValid();
    return m_set->cell(m_column);
}

bool DatabaseField::IsNull() const
{
    return !Value().isValid();
}

QString DatabaseField::StringValue() const
{
    return toText(Value());
}

int DatabaseField::IntegerValue() const
{
    return int(Int64Value());
}

qint64 DatabaseField::Int64Value() const
{
    return toInt64(Value());
}

double DatabaseField::DoubleValue() const
{
    return toDouble(Value());
}

bool DatabaseField::BooleanValue() const
{
    const QVariant value = Value();
    // Only the word "true" is special, in any case and with blanks around it. Everything else goes
    // by its number: "2" is true; "yes", "false" and NULL are false.
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return toDouble(value) != 0;
}

std::optional<Date> DatabaseField::DateValue() const
{
    const QString text = StringValue().trimmed();
    // The form with a time is tried first, then the date alone; text that is neither gives no
    // date.
    if (std::optional<Date> d = Date::fromSQLDateTime(text))
        return d;
    return Date::fromSQLDate(text);
}

QByteArray DatabaseField::BlobValue() const
{
    const QVariant value = Value();
    // A blob comes back byte for byte, anything else as the UTF-8 of its text: the number 12 gives
    // the two bytes "12".
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : toText(value).toUtf8();
}

void DatabaseField::SetValue(const QVariant &value)
{
    requireValid();
    // Only stages the value; the database sees it at Update().
    m_set->setCell(m_column, value);
}

void DatabaseField::SetDateValue(const Date &value)
{
    SetValue(value.SQLDateTime());
}

// --- RecordSet ---

RecordSet::RecordSet(std::shared_ptr<sqlitedetail::ResultRows> rows, std::weak_ptr<sqlitedetail::Connection> connection)
    : m_rows(std::move(rows))
    , m_connection(std::move(connection))
{
    // m_rows is never null after this, so the other methods use it unchecked.
    if (!m_rows)
        m_rows = std::make_shared<sqlitedetail::ResultRows>();
}

RecordSet::~RecordSet() = default;

int RecordSet::RecordCount() const
{
    return int(m_rows->rows.size());
}

int RecordSet::FieldCount() const
{
    return int(m_rows->columns.size());
}

bool RecordSet::Eof() const
{
    return m_row >= RecordCount();
}

bool RecordSet::Bof() const
{
    return m_row < 0 || RecordCount() == 0;
}

void RecordSet::MoveNext()
{
    m_editing = false;
    // The cursor stops one past the last row, where Eof() holds; MovePrevious() likewise stops at
    // -1, where Bof() holds.
    if (m_row < RecordCount())
        ++m_row;
}

void RecordSet::MovePrevious()
{
    m_editing = false;
    if (m_row >= 0)
        --m_row;
}

void RecordSet::MoveFirst()
{
    m_editing = false;
    m_row = 0;
}

void RecordSet::MoveLast()
{
    m_editing = false;
    m_row = RecordCount() - 1;
}

void RecordSet::requireRow() const
{
    if (m_row < 0 || m_row >= RecordCount())
        throw OutOfBoundsException(QStringLiteral("The record set has no current row"));
}

// Callers count fields from 1, the set's columns from 0.
DatabaseField RecordSet::IdxField(int index)
{
    requireRow();
    if (index < 1 || index > FieldCount())
        throw OutOfBoundsException(QStringLiteral("Field index %1 is outside 1..%2").arg(index).arg(FieldCount()));
    return DatabaseField(this, index - 1);
}

DatabaseField RecordSet::Field(const QString &name)
{
    requireRow();
    // Names match without regard to case and the first match wins, so of two columns with the same
    // name the later is reachable only by IdxField().
    for (int c = 0; c < FieldCount(); ++c) {
        if (m_rows->columns.at(size_t(c)).name.compare(name, Qt::CaseInsensitive) == 0)
            return DatabaseField(this, c);
    }
    return DatabaseField();
}

QStringList RecordSet::ColumnNames() const
{
    QStringList names;
    for (const auto &column : m_rows->columns)
        names << column.name;
    return names;
}

QString RecordSet::EditableTable() const
{
    return m_rows->table;
}

const QVariant &RecordSet::cell(int column) const
{
    requireRow();
    // A staged value hides the stored one, so a field reads back what was just set, before any
    // Update().
    if (m_editing && m_changed.at(size_t(column)))
        return m_edited.at(size_t(column));
    return m_rows->rows.at(size_t(m_row)).at(size_t(column));
}

void RecordSet::setCell(int column, const QVariant &value)
{
    requireRow();
    // Setting a value without Edit() opens an edit by itself. Whether the set can be edited at all
    // is then checked only in Update().
    if (!m_editing) {
        m_editing = true;
        m_edited.assign(size_t(FieldCount()), QVariant());
        m_changed.assign(size_t(FieldCount()), false);
    }
    m_edited.at(size_t(column)) = value;
    m_changed.at(size_t(column)) = true;
}

void RecordSet::fail(int code, const QString &message)
{
    if (std::shared_ptr<sqlitedetail::Connection> c = m_connection.lock())
        c->setError(code, message);
}

bool RecordSet::Edit()
{
    if (m_rows->table.isEmpty()) {
        fail(SQLITE_MISUSE, QStringLiteral("The record set cannot be edited: its columns do not come from one table"));
        return false;
    }
    if (m_row < 0 || m_row >= RecordCount()) {
        fail(SQLITE_MISUSE, QStringLiteral("The record set has no current row"));
        return false;
    }
    m_editing = true;
    // Starts from nothing staged: values set since an earlier Edit() are dropped.
    m_edited.assign(size_t(FieldCount()), QVariant());
    m_changed.assign(size_t(FieldCount()), false);
    if (std::shared_ptr<sqlitedetail::Connection> c = m_connection.lock())
        c->clearError();
    return true;
}

bool RecordSet::Update()
{
    std::shared_ptr<sqlitedetail::Connection> c = m_connection.lock();
    // The set does not keep its connection alive: it may be gone altogether, or still there with
    // its handle closed.
    if (!c || !c->handle) {
        m_editing = false;
        fail(SQLITE_MISUSE, QStringLiteral("The database of the record set is closed"));
        return false;
    }
    if (!m_editing) {
        c->clearError();
        return true;
    }
    if (m_rows->table.isEmpty() || m_row < 0 || m_row >= RecordCount()) {
        m_editing = false;
        c->setError(SQLITE_MISUSE, QStringLiteral("The record set cannot be edited"));
        return false;
    }
    QStringList assignments;
    QVariantList binds;
    for (int col = 0; col < FieldCount(); ++col) {
        if (!m_changed.at(size_t(col)))
            continue;
        // The column's name in the table, which differs from the result's name under an alias; it
        // is empty for a column that cannot be written. The edit stays open on this failure, as on
        // a failed UPDATE below, with its staged values kept.
        const QString origin = m_rows->columns.at(size_t(col)).originName;
        if (origin.isEmpty()) {
            c->setError(SQLITE_MISUSE, QStringLiteral("The field %1 is not a table column").arg(m_rows->columns.at(size_t(col)).name));
            return false;
        }
        // Identifiers cannot be bound, so they are quoted with inner quotes doubled: a"b becomes
        // "a""b". The values travel as binds, in the order of the assignments.
        assignments << QLatin1Char('"') + QString(origin).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\"=?");
        binds << m_edited.at(size_t(col));
    }
    if (assignments.isEmpty()) {
        m_editing = false;
        c->clearError();
        return true;
    }
    // Bound last, since its placeholder stands in the WHERE after all the assignments.
    binds << m_rows->rowIds.at(size_t(m_row));
    const QString table = QLatin1Char('"') + QString(m_rows->table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    if (!c->execute(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_=?").arg(table, assignments.join(QLatin1Char(','))), binds))
        return false;
    // The record set shows the values as bound; the column's type affinity may store them converted.
    std::vector<QVariant> &row = m_rows->rows.at(size_t(m_row));
    // Reached only once the UPDATE succeeded, so a refused change never shows in the rows.
    for (int col = 0; col < FieldCount(); ++col) {
        if (m_changed.at(size_t(col)))
            row.at(size_t(col)) = m_edited.at(size_t(col));
    }
    m_editing = false;
    return true;
}

bool RecordSet::DeleteRecord()
{
    std::shared_ptr<sqlitedetail::Connection> c = m_connection.lock();
    if (!c || !c->handle) {
        fail(SQLITE_MISUSE, QStringLiteral("The database of the record set is closed"));
        return false;
    }
    if (m_rows->table.isEmpty() || m_row < 0 || m_row >= RecordCount()) {
        c->setError(SQLITE_MISUSE, QStringLiteral("The record set cannot delete this row"));
        return false;
    }
    const QString table = QLatin1Char('"') + QString(m_rows->table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    if (!c->execute(QStringLiteral("DELETE FROM %1 WHERE _rowid_=?").arg(table), {m_rows->rowIds.at(size_t(m_row))}))
        return false;
    // Rows and rowids are matched by index and must shrink together, or later updates would hit
    // the wrong record. The cursor keeps its number: deleting row 1 of 0..2 leaves it on the
    // former row 2, and deleting the last row puts it at Eof(). A loop that deletes must not also
    // call MoveNext(), which would skip a row.
    m_rows->rows.erase(m_rows->rows.begin() + m_row);
    m_rows->rowIds.erase(m_rows->rowIds.begin() + m_row);
    m_editing = false;
    return true;
}

void RecordSet::Close()
{
    // Swapped for an empty result, not cleared, so another holder of the same rows keeps them.
    m_rows = std::make_shared<sqlitedetail::ResultRows>();
    m_row = 0;
    m_editing = false;
}

} // namespace platform
