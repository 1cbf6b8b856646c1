#pragma once

#include "Date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class RecordSet;
namespace sqlitedetail {
struct Connection;
struct ResultRows;
}

// One field of the current row of a record set (the framework's DatabaseField). A small handle:
// it reads and writes through its record set, which must outlive it. A field asked for by a name
// the record set does not have is the framework's nil field: every read or write of it raises
// NilObjectException.
class DatabaseField
{
public:
    bool isNil() const { return m_set == nullptr; }
    QString Name() const;

    // The stored value: null, qint64, double, QString or QByteArray.
    QVariant Value() const;
    bool IsNull() const;
    // NULL gives ""; numbers give locale-free text; a blob its bytes as UTF-8.
    QString StringValue() const;
    // Text gives its leading number ("12abc" is 12, "abc" 0), as SQLite converts it.
    int IntegerValue() const;
    qint64 Int64Value() const;
    double DoubleValue() const;
    // A non-zero number, or the text "true" in any case, is true.
    bool BooleanValue() const;
    // SQL date-time or date text; nullopt (the framework's nil date) for anything else.
    std::optional<Date> DateValue() const;
    QByteArray BlobValue() const;

    // Changing a field puts the record set into edit mode; Update() writes the change back.
    void SetValue(const QVariant &value);
    void SetStringValue(const QString &value) { SetValue(value); }
    void SetIntegerValue(qint64 value) { SetValue(value); }
    void SetInt64Value(qint64 value) { SetValue(value); }
    void SetDoubleValue(double value) { SetValue(value); }
    // Stored as 1 or 0.
    void SetBooleanValue(bool value) { SetValue(qint64(value ? 1 : 0)); }
    // Stored as the SQL date-time text.
    void SetDateValue(const Date &value);
    void SetNull() { SetValue(QVariant()); }

private:
    friend class RecordSet;
    DatabaseField(RecordSet *set, int column) : m_set(set), m_column(column) {}
    DatabaseField() = default;
    void requireValid() const;

    RecordSet *m_set = nullptr;
    int m_column = -1; // 0-based
};

// The framework's record set: the rows of one query, read at once, with a cursor that starts on the
// first row. Fields are found by 1-based position (IdxField) or by name (Field, ignoring case).
// A result whose columns all come from one table can be edited: Edit(), set fields, Update() runs an
// UPDATE of the changed columns by the row's rowid with bound values. Update and DeleteRecord keep
// their outcome on the database (Error/ErrorCode); after the database is closed they fail cleanly.
class RecordSet final
{
public:
    RecordSet(std::shared_ptr<sqlitedetail::ResultRows> rows, std::weak_ptr<sqlitedetail::Connection> connection);
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    int RecordCount() const;
    int FieldCount() const;
    // True when the cursor has passed the last row (at once for an empty result).
    bool Eof() const;
    // True when the cursor stands before the first row.
    bool Bof() const;
    void MoveNext();
    void MovePrevious();
    void MoveFirst();
    void MoveLast();

    // 1-based; throws OutOfBoundsException outside 1..FieldCount() or when no row is current.
    DatabaseField IdxField(int index);
    // The nil field when no column has that name; throws OutOfBoundsException when no row is current.
    DatabaseField Field(const QString &name);
    // Column names in result order.
    QStringList ColumnNames() const;
    // The table an edit writes to; empty when the result cannot be edited.
    QString EditableTable() const;

    // Starts edit mode on the current row. False (with the database's error set) when the result
    // cannot be edited or no row is current.
    bool Edit();
    // Writes the changed fields of the current row; true when nothing was changed.
    bool Update();
    // Deletes the current row from its table; the cursor then stands on the row after it.
    bool DeleteRecord();
    // Drops the rows; the record set is then empty.
    void Close();

private:
    friend class DatabaseField;
    const QVariant &cell(int column) const;
    void setCell(int column, const QVariant &value);
    void requireRow() const;
    void fail(int code, const QString &message);

    std::shared_ptr<sqlitedetail::ResultRows> m_rows;
    std::weak_ptr<sqlitedetail::Connection> m_connection;
    int m_row = 0;                 // 0-based cursor; == row count at EOF; -1 before the first row
    bool m_editing = false;
    std::vector<QVariant> m_edited; // pending values of the current row, while editing
    std::vector<bool> m_changed;
};

} // namespace platform
