#include "FilterDetails.h"

FilterDetails::FilterDetails(const QString &name, bool isType, const QStringList &columns, const QString &sql)
    : Name(name), SQL(sql), myColumns(columns.join(QLatin1Char(','))), mType(isType ? 1 : 0)
{
}
