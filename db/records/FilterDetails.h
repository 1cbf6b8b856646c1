#pragma once

#include <QString>
#include <QStringList>

// A saved filter or spy group: a plain group (empty SQL) or a smart group whose SQL condition picks
// the URLs of a spy project. ID is the groupid of its row in the table "groups". The settings form
// (XML) is added by the spy filters subsystem.
class FilterDetails
{
public:
    FilterDetails() = default;
    // mType becomes 1 when isType is true; the columns are kept joined with ",".
    FilterDetails(const QString &name, bool isType, const QStringList &columns, const QString &sql);

    QString Name;
    QString SQL;
    qint64 ID = 0;
    QString myColumns;
    qint32 mType = 0;
};
