#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace platform {

class Date;

// The framework's database record: the column names and values of one new row, in the order they
// were set. Setting a column again replaces its value in place (names compared ignoring case, as
// SQLite compares them). Values are bound, never pasted into SQL text. A value type.
class DatabaseRecord
{
public:
    void Column(const QString &name, const QString &value) { setValue(name, value); }
    void IntegerColumn(const QString &name, qint64 value) { setValue(name, value); }
    void Int64Column(const QString &name, qint64 value) { setValue(name, value); }
    void DoubleColumn(const QString &name, double value) { setValue(name, value); }
    // Stored as 1 or 0.
    void BooleanColumn(const QString &name, bool value) { setValue(name, qint64(value ? 1 : 0)); }
    void BlobColumn(const QString &name, const QByteArray &value) { setValue(name, value); }
    // Stored as the SQL date-time text.
    void DateColumn(const QString &name, const Date &value);
    // A null QVariant stores NULL.
    void setValue(const QString &name, const QVariant &value);

    int count() const { return int(m_columns.size()); }
    const QList<QPair<QString, QVariant>> &columns() const { return m_columns; }

private:
    QList<QPair<QString, QVariant>> m_columns;
};

} // namespace platform
